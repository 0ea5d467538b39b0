#include "operations/TfrmDeviceGong.h"

#include "common/BtnController.h"
#include "common/NamedControl.h"
#include "operations/FileSettingField.h"
#include "operations/MaintenanceOperations.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmDeviceGong::TfrmDeviceGong(SelectedDevs& selectedDevs, JobQueue& queue, std::string& gongFile,
                               MessageSink* messages, QWidget* parent)
    : OperationScreen("Gong file", selectedDevs, queue, messages, parent), gongFile_(gongFile)
{
    file_ = new FileSettingField("Gong file (wav)", gongFile_,
                                 {QStringLiteral("WAVE files (*.wav)"), QStringLiteral("All files (*)")},
                                 {"edGongFile", "btnGongFileSelect"}, this);
    btnUpdate = ImageButton("Update", QStyle::SP_ArrowUp);
    btnDeleteGong = ImageButton("Delete current user gong", QStyle::SP_TrashIcon, 175);
    Named(btnUpdate, "btnUpdate");
    Named(btnDeleteGong, "btnDeleteGong");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_);
    layout->addStretch();
    layout->addWidget(BottomPanel({btnUpdate, btnDeleteGong}));

    connect(btnUpdate, &QPushButton::clicked, this, &TfrmDeviceGong::btnUpdateClick);
    connect(btnDeleteGong, &QPushButton::clicked, this, &TfrmDeviceGong::btnDeleteGongClick);
}

void TfrmDeviceGong::btnUpdateClick()
{
    BtnController btn(btnUpdate);
    const std::string gongFile = gongFile_; // as it was at the press
    UploadGong(selectedDevs_, queue_, gongFile);
}

void TfrmDeviceGong::btnDeleteGongClick()
{
    BtnController btn(btnDeleteGong);
    const std::string gongPath = gongFile_;
    DeleteGong(selectedDevs_, queue_, gongPath);
}
