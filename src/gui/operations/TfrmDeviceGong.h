#pragma once

#include "operations/OperationScreen.h"

#include <string>

class FileSettingField;
class QPushButton;

// The "Gong file" tab: uploads the gong file (a WAVE file, the setting GongFile) to every selected
// device, or tells every device to delete its current user gong.
class TfrmDeviceGong final : public OperationScreen
{
    Q_OBJECT
public:
    // gongFile: the setting the path box is bound to.
    TfrmDeviceGong(SelectedDevs& selectedDevs, JobQueue& queue, std::string& gongFile,
                   MessageSink* messages = nullptr, QWidget* parent = nullptr);

private:
    void btnUpdateClick();
    void btnDeleteGongClick();

    std::string& gongFile_;
    FileSettingField* file_; // edGongFile and btnGongFileSelect
    QPushButton* btnUpdate;
    QPushButton* btnDeleteGong;
};
