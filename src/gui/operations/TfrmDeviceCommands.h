#pragma once

#include "operations/OperationScreen.h"

class QPushButton;

// The "Commands" tab: powers every selected device off, at once and without asking (the devices
// may be switched off by scripts and by staff who know what they do).
class TfrmDeviceCommands final : public OperationScreen
{
    Q_OBJECT
public:
    TfrmDeviceCommands(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
                       QWidget* parent = nullptr);

private:
    void btnShutdownClick();

    QPushButton* btnShutdown;
};
