#include "devices/TfrmPassword.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmPassword::TfrmPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      edPassword(new QLineEdit(this)), chbShowPassword(new QCheckBox(u"Show"_s, this)),
      btnOk(new QPushButton(u"OK"_s, this)), btnCancel(new QPushButton(u"Cancel"_s, this))
{
    setWindowTitle(u"Password"_s);
    setObjectName(u"frmPassword"_s);
    edPassword->setObjectName(u"edPassword"_s);
    edPassword->setEchoMode(QLineEdit::Password);
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* field = new QHBoxLayout;
    field->addWidget(edPassword);
    field->addWidget(chbShowPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);

    setTabOrder(edPassword, chbShowPassword);
    setTabOrder(chbShowPassword, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(chbShowPassword, &QCheckBox::toggled, this,
            [this](bool show) { edPassword->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
    connect(edPassword, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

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
