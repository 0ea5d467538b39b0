#include "operations/TfrmDeviceConfig.h"

#include "app/TabManager.h"
#include "common/BtnController.h"
#include "common/QtMessageSink.h"
#include "jsoneditor/TfrmJsonEditor.h"
#include "operations/ConfigOperations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton* ImageButton(QWidget* parent, const char* caption, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), QString::fromLatin1(caption), parent);
    button->setFixedSize(100, 41);
    return button;
}

} // namespace

TfrmDeviceConfig::TfrmDeviceConfig(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                                   QWidget* parent)
    : QWidget(parent), selectedDevs_(selectedDevs), queue_(queue), messages_(messages)
{
    setWindowTitle(QStringLiteral("Configuration"));
    if (!messages_) {
        ownMessages_ = std::make_unique<QtMessageSink>(this);
        messages_ = ownMessages_.get();
    }

    jsonEditor = new TfrmJsonEditor(this);
    pnlBottom = new QWidget(this);
    pnlBottom->setFixedHeight(54);
    btnFetch = ImageButton(pnlBottom, "Fetch", QStyle::SP_ArrowDown);
    btnUpdate = ImageButton(pnlBottom, "Update", QStyle::SP_ArrowUp);
    auto* buttons = new QHBoxLayout(pnlBottom);
    buttons->addWidget(btnFetch);
    buttons->addWidget(btnUpdate);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jsonEditor, 1);
    layout->addWidget(pnlBottom);

    connect(btnFetch, &QPushButton::clicked, this, &TfrmDeviceConfig::btnFetchClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmDeviceConfig::btnUpdateClick);

    tabManager.AddForm(this);
}

TfrmDeviceConfig::~TfrmDeviceConfig() = default;

void TfrmDeviceConfig::btnFetchClick()
{
    BtnController btn(btnFetch);
    std::string reply;
    const std::optional<int> result = FetchConfig(selectedDevs_, queue_, reply);
    if (!result)
        return;
    if (*result != 0) {
        messages_->ShowMessage("LANSCOUT", kFetchConfigFailedText, MessageIcon::None);
        return;
    }
    jsonEditor->SetJson(reply);
}

void TfrmDeviceConfig::btnUpdateClick()
{
    BtnController btn(btnUpdate);
    UpdateConfig(selectedDevs_, queue_,
                 [this]() -> std::optional<std::string> { return jsonEditor->GetJson(); });
}
