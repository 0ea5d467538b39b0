#include "operations/TfrmDeviceConfig.h"

#include "common/BtnController.h"
#include "common/NamedControl.h"
#include "jsoneditor/TfrmJsonEditor.h"
#include "operations/ConfigOperations.h"
#include "operations/ScreenFetch.h"

#include <QPushButton>
#include <QVBoxLayout>

TfrmDeviceConfig::TfrmDeviceConfig(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                                   QWidget* parent)
    : OperationScreen("Configuration", selectedDevs, queue, messages, parent)
{
    jsonEditor = new TfrmJsonEditor(this);
    btnFetch = ImageButton("Fetch", QStyle::SP_ArrowDown);
    btnUpdate = ImageButton("Update", QStyle::SP_ArrowUp);
    pnlBottom = BottomPanel({btnFetch, btnUpdate});
    Named(jsonEditor, "jsonEditor");
    Named(btnFetch, "btnFetch");
    Named(btnUpdate, "btnUpdate");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jsonEditor, 1);
    layout->addWidget(pnlBottom);

    connect(btnFetch, &QPushButton::clicked, this, &TfrmDeviceConfig::btnFetchClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmDeviceConfig::btnUpdateClick);
}

TfrmDeviceConfig::~TfrmDeviceConfig() = default;

void TfrmDeviceConfig::btnFetchClick()
{
    FetchForScreen(btnFetch, selectedDevs_, queue_, messages_, &FetchConfig, kFetchConfigFailedText,
                   [this](std::string&& reply) { jsonEditor->SetJson(reply); });
}

void TfrmDeviceConfig::btnUpdateClick()
{
    BtnController btn(btnUpdate);
    UpdateConfig(selectedDevs_, queue_,
                 [this]() -> std::optional<std::string> { return jsonEditor->GetJson(); });
}
