#include "tools/TfrmTcpScanner.h"

#include "common/NamedControl.h"
#include "common/QtMessageSink.h"
#include "nettools/ConnectReports.h"
#include "nettools/Ipv4Text.h"
#include "nettools/TConnectThread.h"
#include "tools/TIPAddress.h"
#include "tools/ToolWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kStartCaption = "Start IP address";
const char* const kStopCaption = "Stop IP address";

} // namespace

TfrmTcpScanner::TfrmTcpScanner(MessageSink* messages, QWidget* parent)
    : ToolWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ipStart(new TIPAddress(this)), ipStop(new TIPAddress(this)),
      edPort(new QLineEdit(QStringLiteral("5002"), this)),
      edConnectionTimeout(new QLineEdit(QStringLiteral("1000"), this)),
      btnStart(new QPushButton(QStringLiteral("Start scan"), this)),
      grpFound(new QGroupBox(QStringLiteral("Found open ports:"), this)), lvFound(NewOneColumnList(grpFound)),
      StatusBar1(new QStatusBar(this)), statusPanel0(new QLabel(StatusBar1)),
      statusPanel1(new QLabel(StatusBar1)), tmrNewConnect(new QTimer(this)),
      reports_(std::make_shared<ConnectReports>()),
      reportsNotifier_(new QSocketNotifier(reports_->Fd(), QSocketNotifier::Read, this))
{
    messages_ = SinkOrOwnBoxes(messages, ownMessages_, this);
    setWindowTitle(QString::fromLatin1(kCaption));
    setObjectName(QStringLiteral("frmTcpScanner"));
    Named(ipStart, "ipStart");
    Named(ipStop, "ipStop");
    Named(edPort, "edPort");
    Named(edConnectionTimeout, "edConnectionTimeout");
    Named(btnStart, "btnStart");
    Named(lvFound, "lvFound");
    Named(statusPanel0, "statusPanel0");
    Named(statusPanel1, "statusPanel1");
    Named(tmrNewConnect, "tmrNewConnect");
    ipStart->SetText(QStringLiteral("192.168.1.1"));
    ipStop->SetText(QStringLiteral("192.168.1.254"));

    BuildLayout();

    tmrNewConnect->setInterval(20);
    connect(btnStart, &QPushButton::clicked, this, &TfrmTcpScanner::btnStartClick);
    connect(tmrNewConnect, &QTimer::timeout, this, &TfrmTcpScanner::tmrNewConnectTimer);
    connect(reportsNotifier_, &QSocketNotifier::activated, this, &TfrmTcpScanner::ReportsWaiting);

    // A fixed border: the size the layout needs, at least the designed one.
    setFixedSize(ScaledClientSize(283, 301).expandedTo(minimumSizeHint()));
}

void TfrmTcpScanner::BuildLayout()
{
    auto* groupLayout = new QVBoxLayout(grpFound);
    groupLayout->addWidget(lvFound);

    statusPanel0->setMinimumWidth(150);
    statusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(statusPanel0);
    StatusBar1->addWidget(statusPanel1, 1);
    StatusBar1->setSizeGripEnabled(false);

    auto* fields = new QGridLayout;
    const auto addRow = [&](int row, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
    };
    addRow(0, QString::fromLatin1(kStartCaption), ipStart);
    addRow(1, QString::fromLatin1(kStopCaption), ipStop);
    addRow(2, QStringLiteral("Port"), edPort);
    addRow(3, QStringLiteral("Connection timeout [ms]"), edConnectionTimeout);
    fields->addWidget(btnStart, 4, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(fields);
    layout->addWidget(grpFound, 1);
    layout->addWidget(StatusBar1);
}

void TfrmTcpScanner::btnStartClick()
{
    // Only addresses the user typed are tried: a field above 255 stops the scan before it starts.
    tmrNewConnect->stop();
    const std::optional<uint32_t> start = CheckedAddress(ipStart, kStartCaption);
    const std::optional<uint32_t> stop = start ? CheckedAddress(ipStop, kStopCaption) : std::nullopt;
    if (!stop)
        return;
    lvFound->setRowCount(0);
    scan_.Start(*stop, edConnectionTimeout->text().toStdString());
    tmrNewConnect->start();
}

std::optional<uint32_t> TfrmTcpScanner::CheckedAddress(TIPAddress* entry, const char* name)
{
    const int field = entry->InvalidField();
    if (field < 0)
        return entry->Address();
    messages_->ShowMessage(kCaption,
                           std::string(name) + " " + entry->TypedText().toStdString() +
                               " is not an IPv4 address: " + entry->FieldText(field).toStdString() +
                               " is above 255.",
                           MessageIcon::Warning);
    entry->SelectField(field);
    return std::nullopt;
}

void TfrmTcpScanner::tmrNewConnectTimer()
{
    // The start address is read at every tick: one edited meanwhile is checked again.
    if (scan_.Running() > 0)
        return;
    if (ipStart->InvalidField() >= 0)
        tmrNewConnect->stop(); // before the box: no tick comes while it is open
    const std::optional<uint32_t> start = CheckedAddress(ipStart, kStartCaption);
    if (!start)
        return;
    const auto target = scan_.NextTarget(*start);
    if (!target)
        return;
    const std::string address = Ipv4Text(*target);
    auto* thread = new TConnectThread(address, edPort->text().toStdString(), scan_.TimeoutUs(), reports_);
    if (!thread->Launch())
        return;
    if (!scan_.Launched(*target))
        tmrNewConnect->stop();
    statusPanel0->setText(QString::fromStdString(address) + QStringLiteral("..."));
    ShowThreads();
}

TfrmTcpScanner::~TfrmTcpScanner()
{
    reports_->Close(); // attempts still running end without waiting for the window
}

void TfrmTcpScanner::ReportsWaiting()
{
    reports_->Drain([this](const ConnectReports::Report& report) {
        if (report.kind == ConnectReports::Kind::Found)
            AttemptFound(QString::fromStdString(report.address));
        else
            AttemptFinished();
    });
}

void TfrmTcpScanner::AttemptFound(const QString& address)
{
    AppendRow(lvFound, address);
}

void TfrmTcpScanner::AttemptFinished()
{
    scan_.Finished();
    ShowThreads();
}

void TfrmTcpScanner::ShowThreads()
{
    statusPanel1->setText(QStringLiteral("Threads: ") + QString::number(scan_.Running()));
}

QStringList TfrmTcpScanner::Found() const
{
    return RowTexts(lvFound);
}
