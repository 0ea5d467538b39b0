#include "tools/TfrmPing.h"

#include "common/QtMessageSink.h"
#include "nettools/PingRun.h"
#include "tools/ToolWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmPing::TfrmPing(MessageSink* messages, QWidget* parent)
    : ToolWindow(parent), lblHost(new QLabel(QStringLiteral("IP:"), this)),
      edHost(new QLineEdit(QStringLiteral("192.168.1.1"), this)),
      btnStart(new QPushButton(QStringLiteral("Start ping"), this)),
      grpReplies(new QGroupBox(QStringLiteral("Replies:"), this)), lvReply(NewOneColumnList(grpReplies)),
      StatusBar1(new QStatusBar(this))
{
    messages = SinkOrOwnBoxes(messages, ownMessages_, this);
    run_ = new PingRun(*messages, kCaption, this);

    setWindowTitle(QString::fromLatin1(kCaption));
    setObjectName(QStringLiteral("frmPing"));
    edHost->setObjectName(QStringLiteral("edHost"));
    btnStart->setObjectName(QStringLiteral("btnStart"));
    lvReply->setObjectName(QStringLiteral("lvReply"));
    lblHost->setBuddy(edHost);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setBold(true);
    edHost->setFont(courier);

    auto* groupLayout = new QVBoxLayout(grpReplies);
    groupLayout->addWidget(lvReply);

    // Two panels the tool leaves empty.
    for (int width : {150, 50}) {
        auto* panel = new QLabel(StatusBar1);
        panel->setMinimumWidth(width);
        StatusBar1->addWidget(panel);
    }
    StatusBar1->setSizeGripEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(lblHost);
    top->addWidget(edHost, 1);
    top->addWidget(btnStart);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(top);
    layout->addWidget(grpReplies, 1);
    layout->addWidget(StatusBar1);

    connect(btnStart, &QPushButton::clicked, this, &TfrmPing::btnStartClick);
    connect(edHost, &QLineEdit::returnPressed, this, &TfrmPing::btnStartClick);
    connect(run_, &PingRun::rowAdded, this, &TfrmPing::AddRow);

    resize(ScaledClientSize(250, 273));
}

TfrmPing::~TfrmPing() = default;

void TfrmPing::btnStartClick()
{
    lvReply->setRowCount(0);
    run_->Start(edHost->text().trimmed().toStdString());
}

void TfrmPing::AddRow(const QString& text)
{
    AppendRow(lvReply, text);
    lvReply->scrollToBottom();
}

QStringList TfrmPing::Rows() const
{
    return RowTexts(lvReply);
}
