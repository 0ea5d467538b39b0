#pragma once

#include <QWidget>

#include <memory>

class JobQueue;
class MessageSink;
class QPushButton;
class SelectedDevs;
class TfrmJsonEditor;

// The "Configuration" tab: fetches the configuration of the first selected device into the JSON
// editor and posts the edited configuration to every selected device.
class TfrmDeviceConfig : public QWidget
{
    Q_OBJECT
public:
    // messages: where the screen's boxes go (message boxes when null).
    TfrmDeviceConfig(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
                     QWidget* parent = nullptr);
    ~TfrmDeviceConfig() override;

    void btnFetchClick();
    void btnUpdateClick();

    QWidget* pnlBottom;
    QPushButton* btnFetch;
    QPushButton* btnUpdate;
    TfrmJsonEditor* jsonEditor;

private:
    SelectedDevs& selectedDevs_;
    JobQueue& queue_;
    MessageSink* messages_;
    std::unique_ptr<MessageSink> ownMessages_;
};
