#include "devices/TfrmAddDevice.h"

#include "devices/ParseDecimalInt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmAddDevice::TfrmAddDevice(QWidget* parent)
    : QDialog(parent), lblIp(new QLabel(u"IP/address"_s, this)), edIp(new QLineEdit(this)),
      lblPort(new QLabel(u"Port"_s, this)), edPort(new QLineEdit(this)),
      lblPassword(new QLabel(u"Password"_s, this)), edPassword(new QLineEdit(this)),
      chbShowPassword(new QCheckBox(u"Show"_s, this)), btnOk(new QPushButton(u"OK"_s, this)),
      btnCancel(new QPushButton(u"Cancel"_s, this))
{
    setWindowTitle(u"Add device"_s);
    setObjectName(u"frmAddDevice"_s);
    edIp->setObjectName(u"edIp"_s);
    edPort->setObjectName(u"edPort"_s);
    edPassword->setObjectName(u"edPassword"_s);
    edPassword->setEchoMode(QLineEdit::Password);
    lblIp->setBuddy(edIp);
    lblPort->setBuddy(edPort);
    lblPassword->setBuddy(edPassword);

    // Enter in a field does not close the dialog: only the buttons do.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(lblIp, 0, 0);
    grid->addWidget(edIp, 0, 1);
    grid->addWidget(lblPort, 1, 0);
    grid->addWidget(edPort, 1, 1);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(edPassword, 2, 1);
    grid->addWidget(chbShowPassword, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    setTabOrder(edIp, edPort);
    setTabOrder(edPort, edPassword);
    setTabOrder(edPassword, chbShowPassword);
    setTabOrder(chbShowPassword, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(chbShowPassword, &QCheckBox::toggled, this,
            [this](bool show) { edPassword->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(212, 107);
}

void TfrmAddDevice::showEvent(QShowEvent* event)
{
    // A result left from the previous showing never counts, and the password starts hidden.
    setResult(0);
    chbShowPassword->setChecked(false);
    edIp->setFocus();
    QDialog::showEvent(event);
}

void TfrmAddDevice::LoadDefaults(const std::string& ip, int port, const std::string& password)
{
    edIp->setText(QString::fromStdString(ip));
    edPort->setText(QString::number(port));
    edPassword->setText(QString::fromStdString(password));
}

void TfrmAddDevice::StoreDefaults(std::string& ip, int& port, std::string& password) const
{
    ip = Ip();
    port = ParseDecimalInt(PortText()).value_or(80);
    password = Password();
}

std::string TfrmAddDevice::Ip() const
{
    return edIp->text().toStdString();
}

std::string TfrmAddDevice::PortText() const
{
    return edPort->text().toStdString();
}

std::string TfrmAddDevice::Password() const
{
    return edPassword->text().toStdString();
}
