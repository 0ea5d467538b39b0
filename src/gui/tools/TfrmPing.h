#pragma once

#include "tools/ToolWindow.h"

#include <memory>

class MessageSink;
class PingRun;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

// The ping tool window: pings the host in edHost up to four times and lists one row per answer,
// or the error that ended the run. The window stays responsive while a request waits; pressing
// "Start ping" again clears the list and starts over.
class TfrmPing final : public ToolWindow
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "ICMP Ping";

    // messages: where the window's boxes go (message boxes owned by the window when null).
    explicit TfrmPing(MessageSink* messages = nullptr, QWidget* parent = nullptr);
    ~TfrmPing() override;

    PingRun& Run() { return *run_; }
    QStringList Rows() const;

private:
    QLabel* lblHost;
    QLineEdit* edHost;
    QPushButton* btnStart;
    QGroupBox* grpReplies;
    QTableWidget* lvReply;
    QStatusBar* StatusBar1;

    void btnStartClick();
    void AddRow(const QString& text);

    std::unique_ptr<MessageSink> ownMessages_;
    PingRun* run_;
};
