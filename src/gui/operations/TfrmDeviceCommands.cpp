#include "operations/TfrmDeviceCommands.h"

#include "common/BtnController.h"
#include "common/NamedControl.h"
#include "operations/MaintenanceOperations.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmDeviceCommands::TfrmDeviceCommands(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                                       QWidget* parent)
    : OperationScreen("Commands", selectedDevs, queue, messages, parent)
{
    btnShutdown = ImageButton("Shutdown", QStyle::SP_BrowserStop, 121);
    Named(btnShutdown, "btnShutdown");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(btnShutdown, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch();

    connect(btnShutdown, &QPushButton::clicked, this, &TfrmDeviceCommands::btnShutdownClick);
}

void TfrmDeviceCommands::btnShutdownClick()
{
    BtnController btn(btnShutdown);
    Poweroff(selectedDevs_, queue_);
}
