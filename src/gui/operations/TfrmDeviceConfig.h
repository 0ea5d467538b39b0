#pragma once

#include "operations/OperationScreen.h"

class QPushButton;
class TfrmJsonEditor;

// The "Configuration" tab: fetches the configuration of the first selected device into the JSON
// editor and posts the edited configuration to every selected device.
class TfrmDeviceConfig final : public OperationScreen
{
    Q_OBJECT
public:
    // messages: where the screen's boxes go (message boxes when null).
    TfrmDeviceConfig(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
                     QWidget* parent = nullptr);
    ~TfrmDeviceConfig() override;

private:
    void btnFetchClick();
    void btnUpdateClick();

    QWidget* pnlBottom;
    QPushButton* btnFetch;
    QPushButton* btnUpdate;
    TfrmJsonEditor* jsonEditor;
};
