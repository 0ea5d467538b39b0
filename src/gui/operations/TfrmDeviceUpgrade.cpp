#include "operations/TfrmDeviceUpgrade.h"

#include "common/BtnController.h"
#include "common/NamedControl.h"
#include "operations/FileSettingField.h"
#include "operations/MaintenanceOperations.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmDeviceUpgrade::TfrmDeviceUpgrade(SelectedDevs& selectedDevs, JobQueue& queue, std::string& upgradeFile,
                                     MessageSink* messages, QWidget* parent)
    : OperationScreen("Upgrade", selectedDevs, queue, messages, parent), upgradeFile_(upgradeFile)
{
    file_ = new FileSettingField("Firmware file (7z)", upgradeFile_,
                                 {QStringLiteral("7z files (*.7z)"), QStringLiteral("All files (*)")},
                                 {"edFirmwareFile", "btnFirmwareFileSelect"}, this);
    btnUpdate = ImageButton("Update", QStyle::SP_ArrowUp);
    Named(btnUpdate, "btnUpdate");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addStretch();
    layout->addWidget(BottomPanel({btnUpdate}));

    connect(btnUpdate, &QPushButton::clicked, this, &TfrmDeviceUpgrade::btnUpdateClick);
}

void TfrmDeviceUpgrade::btnUpdateClick()
{
    BtnController btn(btnUpdate);
    const std::string archive = upgradeFile_; // as it was at the press
    UpgradeFirmware(selectedDevs_, queue_, archive);
}
