#pragma once

#include "nettools/TcpScan.h"

#include "tools/ToolWindow.h"

#include <cstdint>
#include <memory>
#include <optional>

class ConnectReports;
class MessageSink;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSocketNotifier;
class QStatusBar;
class QTableWidget;
class QTimer;
class TIPAddress;

// The TCP scanner window: tries the addresses from the start to the stop address, one at a time,
// each on a TConnectThread of its own, and lists those that accept a connection on the port.
class TfrmTcpScanner final : public ToolWindow
{
    Q_OBJECT
public:
    static constexpr const char* kCaption = "TCP scanner";

    // messages: where the window's boxes go (message boxes owned by the window when null).
    explicit TfrmTcpScanner(MessageSink* messages = nullptr, QWidget* parent = nullptr);
    ~TfrmTcpScanner() override;

    const TcpScan& Scan() const { return scan_; }
    QStringList Found() const;

private:
    TIPAddress* ipStart;
    TIPAddress* ipStop;
    QLineEdit* edPort;
    QLineEdit* edConnectionTimeout;
    QPushButton* btnStart;
    QGroupBox* grpFound;
    QTableWidget* lvFound;
    QStatusBar* StatusBar1;
    QLabel* statusPanel0;
    QLabel* statusPanel1;
    QTimer* tmrNewConnect;

    void BuildLayout();
    void btnStartClick();
    void tmrNewConnectTimer();
    void ReportsWaiting();
    void AttemptFound(const QString& address);
    void AttemptFinished();
    void ShowThreads();
    // The entry's address; nothing, after telling the user, when a field is above 255.
    std::optional<uint32_t> CheckedAddress(TIPAddress* entry, const char* name);

    MessageSink* messages_;
    std::unique_ptr<MessageSink> ownMessages_;
    TcpScan scan_;
    // Shared with the attempt threads, which may outlive the window.
    std::shared_ptr<ConnectReports> reports_;
    QSocketNotifier* reportsNotifier_;
};
