#include "app/TfrmSettings.h"

#include "common/DialogParts.h"
#include "common/NamedControl.h"
#include "discovery/LocalInterfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const unsigned kCapacities[] = {100, 200, 500, 1000, 2000, 5000, 10000};

} // namespace

TfrmSettings::TfrmSettings(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      pcGeneral(new QTabWidget(this)), tsGeneral(new QWidget), tsLogging(new QWidget),
      chbAlwaysOnTop(new QCheckBox(QStringLiteral("Window always on top"), tsGeneral)),
      lblBindAddress(new QLabel(QStringLiteral("Bind address"), tsGeneral)),
      edBindAddress(new QComboBox(tsGeneral)),
      chbLogToFile(new QCheckBox(QStringLiteral("Log to file"), tsLogging)),
      lblUiCapacity(new QLabel(QStringLiteral("Visible (buffered) log lines in log window:"), tsLogging)),
      cmbMaxUiLogLines(new QComboBox(tsLogging)), btnApply(new QPushButton(QStringLiteral("Apply"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("frmSettings"));
    pcGeneral->setObjectName(QStringLiteral("pcGeneral"));
    edBindAddress->setObjectName(QStringLiteral("edBindAddress"));
    cmbMaxUiLogLines->setObjectName(QStringLiteral("cmbMaxUiLogLines"));
    Named(chbAlwaysOnTop, "chbAlwaysOnTop");
    Named(lblBindAddress, "lblBindAddress");
    Named(chbLogToFile, "chbLogToFile");
    Named(lblUiCapacity, "lblUiCapacity");
    Named(btnApply, "btnApply");
    Named(btnCancel, "btnCancel");

    BuildGeneralPage();
    BuildLoggingPage();
    pcGeneral->addTab(tsGeneral, QStringLiteral("General"));
    pcGeneral->addTab(tsLogging, QStringLiteral("Logging"));

    // Both check boxes share one click handler, which takes only the stay-on-top state; the file
    // logging box is read at "Apply".
    connect(chbAlwaysOnTop, &QCheckBox::clicked, this, &TfrmSettings::chbAlwaysOnTopClick);
    connect(chbLogToFile, &QCheckBox::clicked, this, &TfrmSettings::chbAlwaysOnTopClick);
    connect(cmbMaxUiLogLines, &QComboBox::activated, this, &TfrmSettings::cmbMaxUiLogLinesChange);
    connect(edBindAddress, &QComboBox::activated, this, &TfrmSettings::edBindAddressSelect);
    // Connected before the row's own accept, so the copy is made before the dialog closes.
    connect(btnApply, &QPushButton::clicked, this, &TfrmSettings::btnApplyClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcGeneral, 1);
    layout->addLayout(OkCancelRow(this, btnApply, btnCancel));

    setFixedSize(sizeHint().expandedTo(QSize(341, 251)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSettings::BuildGeneralPage()
{
    // Free text is allowed; a chosen entry puts its plain address into the field.
    edBindAddress->setEditable(true);
    edBindAddress->setInsertPolicy(QComboBox::NoInsert);
    edBindAddress->setCompleter(nullptr);
    edBindAddress->lineEdit()->setPlaceholderText(QStringLiteral("any local address"));
    edBindAddress->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edBindAddress->setMinimumContentsLength(26);
    lblBindAddress->setBuddy(edBindAddress);
    auto* general = new QGridLayout(tsGeneral);
    general->addWidget(chbAlwaysOnTop, 0, 0, 1, 2);
    general->addWidget(lblBindAddress, 1, 0);
    general->addWidget(edBindAddress, 1, 1);
    general->setRowStretch(2, 1);
    general->setColumnStretch(1, 1);
}

void TfrmSettings::BuildLoggingPage()
{
    for (unsigned capacity : kCapacities)
        cmbMaxUiLogLines->addItem(QString::number(capacity));
    lblUiCapacity->setBuddy(cmbMaxUiLogLines);
    auto* logging = new QGridLayout(tsLogging);
    logging->addWidget(chbLogToFile, 0, 0, 1, 2);
    logging->addWidget(lblUiCapacity, 1, 0);
    logging->addWidget(cmbMaxUiLogLines, 1, 1);
    logging->setRowStretch(2, 1);
    logging->setColumnStretch(2, 1);
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    // Once per opening: the window system's own show events (restored from minimised, "show
    // desktop" undone) come while the user edits, and must not put the stored values back.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfrmSettings::FormShow()
{
    setResult(0);
    if (settings_)
        working_ = *settings_;
    chbAlwaysOnTop->setChecked(working_.frmMain.AlwaysOnTop);
    chbLogToFile->setChecked(working_.Logging.LogToFile);

    // The first item at least as large as the setting, else the last; the setting itself stays
    // as it is until the user picks an item.
    int index = cmbMaxUiLogLines->count() - 1;
    for (int i = 0; i < cmbMaxUiLogLines->count(); ++i)
        if (kCapacities[i] >= working_.Logging.MaxUiLogLines) {
            index = i;
            break;
        }
    cmbMaxUiLogLines->setCurrentIndex(index);

    FillBindAddresses();
    edBindAddress->setEditText(QString::fromStdString(working_.Network.BindAddress));
    pcGeneral->setCurrentWidget(tsGeneral);
}

void TfrmSettings::FillBindAddresses()
{
    // Listed afresh at each showing: a laptop may have joined another network meanwhile.
    edBindAddress->clear();
    edBindAddress->addItem(QString(), QString());
    for (const LocalInterfaceAddress& entry : ListLocalInterfaceAddresses())
        edBindAddress->addItem(QString::fromStdString(InterfaceAddressText(entry)),
                               QString::fromStdString(entry.address));
}

std::string TfrmSettings::BindAddressText() const
{
    const QString text = edBindAddress->currentText();
    const int listed = edBindAddress->findText(text, Qt::MatchExactly);
    if (listed >= 0)
        return edBindAddress->itemData(listed).toString().toStdString();
    return text.toStdString();
}

void TfrmSettings::chbAlwaysOnTopClick()
{
    working_.frmMain.AlwaysOnTop = chbAlwaysOnTop->isChecked();
}

void TfrmSettings::cmbMaxUiLogLinesChange(int index)
{
    if (index >= 0 && index < cmbMaxUiLogLines->count())
        working_.Logging.MaxUiLogLines = kCapacities[index];
}

void TfrmSettings::edBindAddressSelect(int index)
{
    edBindAddress->setEditText(edBindAddress->itemData(index).toString());
}

void TfrmSettings::btnApplyClick()
{
    working_.Logging.LogToFile = chbLogToFile->isChecked();
    working_.Network.BindAddress = BindAddressText();
    if (settings_)
        *settings_ = working_;
    // OkCancelRow's connection closes the dialog.
}
