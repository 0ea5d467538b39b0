#include "devices/TfrmAddDevice.h"

#include "common/DialogParts.h"
#include "common/FontScale.h"
#include "common/NamedControl.h"
#include "devices/ParseDecimalInt.h"
#include "transfer/DeviceDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddDevice::TfrmAddDevice(QWidget* parent)
    : QDialog(parent), lblIp(new QLabel(QStringLiteral("IP/address"), this)), edIp(new QLineEdit(this)),
      lblPort(new QLabel(QStringLiteral("Port"), this)), edPort(new QLineEdit(this)),
      lblPassword(new QLabel(QStringLiteral("Password"), this)), edPassword(new QLineEdit(this)),
      chbShowPassword(new QCheckBox(QStringLiteral("Show"), this)),
      btnOk(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Add device"));
    setObjectName(QStringLiteral("frmAddDevice"));
    Named(edIp, "edIp");
    Named(edPort, "edPort");
    Named(edPassword, "edPassword");
    Named(chbShowPassword, "chbShowPassword");
    Named(btnOk, "btnOk");
    Named(btnCancel, "btnCancel");
    MakeRevealable(edPassword, chbShowPassword);
    lblIp->setBuddy(edIp);
    lblPort->setBuddy(edPort);
    lblPassword->setBuddy(edPassword);

    auto* grid = new QGridLayout;
    grid->addWidget(lblIp, 0, 0);
    grid->addWidget(edIp, 0, 1);
    grid->addWidget(lblPort, 1, 0);
    grid->addWidget(edPort, 1, 1);
    grid->addWidget(lblPassword, 2, 0);
    grid->addWidget(edPassword, 2, 1);
    grid->addWidget(chbShowPassword, 2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // Enter in a field does not close the dialog: only the buttons do.
    layout->addLayout(OkCancelRow(this, btnOk, btnCancel));

    setTabOrder(edIp, edPort);
    setTabOrder(edPort, edPassword);
    setTabOrder(edPassword, chbShowPassword);
    setTabOrder(chbShowPassword, btnOk);
    setTabOrder(btnOk, btnCancel);

    // An address is never cut: the field holds a whole IPv4 address at least.
    edIp->setMinimumWidth(ColumnWidthFor(edIp, QStringLiteral("192.168.100.200")));
    resize(Scaled(this, QSize(212, 107)).expandedTo(sizeHint()));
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
    port = ParseDecimalInt(PortText()).value_or(kDefaultHttpPort);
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
