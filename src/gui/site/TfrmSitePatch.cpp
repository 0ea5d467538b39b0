#include "site/TfrmSitePatch.h"

#include "common/AppTexts.h"
#include "common/BtnController.h"
#include "common/MessageSink.h"
#include "common/NamedControl.h"
#include "common/TextEncoding.h"
#include "site/SiteFetch.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kCaption = "Change on all";

// The preview as lines: each device, then its paths with the values before and after.
QString PreviewText(const std::vector<SitePatchPreview>& previews)
{
    QString text;
    for (const SitePatchPreview& p : previews) {
        text += DisplayText(p.address + ":" + p.port) + QStringLiteral(": ");
        if (!p.merged)
            text += QStringLiteral("not fetched, left as it is\n");
        else if (p.changes.empty())
            text += QStringLiteral("unchanged, nothing is posted\n");
        else
            text += QStringLiteral("%1 path(s) change\n").arg(p.changes.size());
        for (const SitePatchPreview::Change& c : p.changes)
            text += QStringLiteral("    ") + DisplayText(c.path) + QStringLiteral(": ") +
                    (c.before.empty() ? QStringLiteral("-") : DisplayText(c.before)) +
                    QStringLiteral(" -> ") + (c.after.empty() ? QStringLiteral("-") : DisplayText(c.after)) +
                    QLatin1Char('\n');
    }
    return text;
}

} // namespace

TfrmSitePatch::TfrmSitePatch(SelectedDevs& devs, JobQueue& queue, MessageSink& messages, QWidget* parent)
    : QDialog(parent), devs_(devs), queue_(queue), messages_(messages)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    edPatch = Named(new QPlainTextEdit(this), "edPatch");
    edPatch->setFont(fixed);
    edPatch->setPlaceholderText(QStringLiteral("{\"audio\": {\"volume\": 40}}"));
    edPatch->setTabChangesFocus(true); // a patch needs no tab characters; Tab goes on to Preview
    btnPreview = Named(new QPushButton(QStringLiteral("Preview"), this), "btnPreview");
    lblPreview = new QLabel(QStringLiteral("What changes on each device:"), this);
    redPreview = Named(new QPlainTextEdit(this), "redPreview");
    redPreview->setReadOnly(true);
    redPreview->setFont(fixed);
    redPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnApply = Named(new QPushButton(QStringLiteral("Apply"), this), "btnApply");
    btnApply->setEnabled(false);
    btnClose = Named(new QPushButton(QStringLiteral("Close"), this), "btnClose");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("JSON merge patch: a member replaces, null removes, objects merge, "
                                  "arrays are replaced whole."),
                   this));
    layout->addWidget(edPatch, 1);
    layout->addWidget(btnPreview, 0, Qt::AlignLeft);
    layout->addWidget(lblPreview);
    layout->addWidget(redPreview, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(640, 520);

    connect(btnPreview, &QPushButton::clicked, this, &TfrmSitePatch::btnPreviewClick);
    connect(btnApply, &QPushButton::clicked, this, &TfrmSitePatch::btnApplyClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(edPatch, &QPlainTextEdit::textChanged, this, &TfrmSitePatch::PatchEdited);
}

void TfrmSitePatch::PatchEdited()
{
    // A preview is of the patch it was made for.
    btnApply->setEnabled(false);
    previews_.clear();
}

void TfrmSitePatch::btnPreviewClick()
{
    BtnController btn(btnPreview);
    const std::string patch = EncodeText(edPatch->toPlainText());
    std::vector<SiteConfig> configs;
    std::vector<SitePatchPreview> previews;
    std::string probe;
    if (ApplyMergePatch("{}", patch, probe) == MergePatchResult::PatchNotJson) {
        messages_.ShowMessage(kCaption, "The patch is not a JSON text.", MessageIcon::Warning);
        return;
    }
    if (!FetchSiteConfigs(devs_, queue_, configs))
        return;
    PreviewSitePatch(configs, patch, previews);
    redPreview->setPlainText(PreviewText(previews));
    previews_ = std::move(previews);
    btnApply->setEnabled(true);
}

void TfrmSitePatch::btnApplyClick()
{
    BtnController btn(btnApply);
    std::string error;
    if (!ApplySitePatch(devs_, queue_, previews_, error)) {
        if (!error.empty())
            messages_.ShowMessage(kCaption, error, MessageIcon::Warning);
        return;
    }
    accept(); // the results are in the device list
}
