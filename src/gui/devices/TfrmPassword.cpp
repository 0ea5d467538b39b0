#include "devices/TfrmPassword.h"

#include "common/DialogParts.h"
#include "common/NamedControl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPassword::TfrmPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      edPassword(new QLineEdit(this)), chbShowPassword(new QCheckBox(QStringLiteral("Show"), this)),
      btnOk(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Password"));
    setObjectName(QStringLiteral("frmPassword"));
    Named(edPassword, "edPassword");
    Named(chbShowPassword, "chbShowPassword");
    Named(btnOk, "btnOk");
    Named(btnCancel, "btnCancel");
    MakeRevealable(edPassword, chbShowPassword);

    auto* field = new QHBoxLayout;
    field->addWidget(edPassword);
    field->addWidget(chbShowPassword);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(OkCancelRow(this, btnOk, btnCancel));

    setTabOrder(edPassword, chbShowPassword);
    setTabOrder(chbShowPassword, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(edPassword, &QLineEdit::returnPressed, this, &QDialog::accept);

    setFixedSize(sizeHint().expandedTo(QSize(202, 87)));
}

void TfrmPassword::showEvent(QShowEvent* event)
{
    setResult(0);
    chbShowPassword->setChecked(false);
    edPassword->setFocus();
    QDialog::showEvent(event);
}

void TfrmPassword::SetPassword(const std::string& password)
{
    edPassword->setText(QString::fromStdString(password));
}

std::string TfrmPassword::Password() const
{
    return edPassword->text().toStdString();
}
