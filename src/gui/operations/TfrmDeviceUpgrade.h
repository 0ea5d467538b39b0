#pragma once

#include "operations/OperationScreen.h"

#include <string>

class FileSettingField;
class QPushButton;

// The "Upgrade" tab: uploads a firmware archive (7z, the setting UpgradeFile) to every selected
// device. curl reads the archive itself, so its size costs the tool no memory.
class TfrmDeviceUpgrade final : public OperationScreen
{
    Q_OBJECT
public:
    // upgradeFile: the setting the path box is bound to.
    TfrmDeviceUpgrade(SelectedDevs& selectedDevs, JobQueue& queue, std::string& upgradeFile,
                      MessageSink* messages = nullptr, QWidget* parent = nullptr);

private:
    void btnUpdateClick();

    std::string& upgradeFile_;
    FileSettingField* file_; // edFirmwareFile and btnFirmwareFileSelect
    QPushButton* btnUpdate;
};
