#include "operations/TfrmWwwPassword.h"

#include "common/BtnController.h"
#include "common/DialogParts.h"
#include "common/NamedControl.h"
#include "operations/AuthUpdateBody.h"
#include "operations/MaintenanceOperations.h"
#include "transfer/DeviceDefaults.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Field(QWidget* parent, const char* text)
{
    auto* field = new QLineEdit(QString::fromLatin1(text), parent);
    field->setMaxLength(TfrmWwwPassword::kMaxLength);
    return field;
}

std::string Bytes(const QLineEdit* field)
{
    return field->text().toStdString();
}

} // namespace

TfrmWwwPassword::TfrmWwwPassword(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                                 QWidget* parent)
    : OperationScreen(kWebPasswordCaption, selectedDevs, queue, messages, parent)
{
    edUsername = Field(this, kDefaultWebUser);
    edRealm = Field(this, kDefaultRealm);
    edPreviousPassword = Field(this, "");
    edNewPassword = Field(this, "");
    edNewPasswordRepeated = Field(this, "");
    chbShowPasswords = new QCheckBox(QStringLiteral("Show passwords"), this);
    for (QLineEdit* secret : {edPreviousPassword, edNewPassword, edNewPasswordRepeated}) {
        MakeRevealable(secret, chbShowPasswords);
        // No word prediction or input history for secrets.
        secret->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    }
    btnUpdate = ImageButton("Update", QStyle::SP_ArrowUp);
    Named(edUsername, "edUsername");
    Named(edRealm, "edRealm");
    Named(edPreviousPassword, "edPreviousPassword");
    Named(edNewPassword, "edNewPassword");
    Named(edNewPasswordRepeated, "edNewPasswordRepeated");
    Named(chbShowPasswords, "chbShowPasswords");
    Named(btnUpdate, "btnUpdate");

    auto* fields = new QWidget(this);
    fields->setMaximumWidth(480);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("Username"), edUsername);
    form->addRow(QStringLiteral("Realm"), edRealm);
    form->addRow(QStringLiteral("Current password"), edPreviousPassword);
    form->addRow(QStringLiteral("New password"), edNewPassword);
    form->addRow(QStringLiteral("New password (repeated)"), edNewPasswordRepeated);
    form->addRow(QString(), chbShowPasswords);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields);
    layout->addStretch();
    layout->addWidget(BottomPanel({btnUpdate}));

    connect(btnUpdate, &QPushButton::clicked, this, &TfrmWwwPassword::btnUpdateClick);
}

void TfrmWwwPassword::btnUpdateClick()
{
    BtnController btn(btnUpdate);
    const WebPasswordChange change{Bytes(edUsername), Bytes(edRealm), Bytes(edPreviousPassword),
                                   Bytes(edNewPassword), Bytes(edNewPasswordRepeated)};
    UpdateWebPassword(selectedDevs_, queue_, change, messages_);
}
