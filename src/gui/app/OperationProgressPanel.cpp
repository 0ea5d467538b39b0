#include "app/OperationProgressPanel.h"

#include "common/FontScale.h"
#include "common/NamedControl.h"
#include "transfer/JobQueue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <climits>

OperationProgressPanel::OperationProgressPanel(JobQueue& queue, QWidget* parent)
    : QWidget(parent), queue_(queue)
{
    lblProgress = new QLabel(this);
    pbProgress = new QProgressBar(this);
    pbProgress->setTextVisible(false);
    pbProgress->setFixedWidth(Scaled(this, 80));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Named(lblProgress, "lblProgress");
    Named(pbProgress, "pbProgress");
    Named(btnCancel, "btnCancel");
    btnCancel->setToolTip(
        QStringLiteral("Starts no further device; transfers already running end on their own "
                       "(Esc on the operation's tab does the same)"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblProgress);
    layout->addWidget(pbProgress);
    layout->addWidget(btnCancel);
    // The queue logs what it cancelled.
    connect(btnCancel, &QPushButton::clicked, this, [this] { queue_.CancelWaiting(); });

    queue_.Progress().SetListener([this] { ProgressChanged(); });
    ProgressChanged();
}

OperationProgressPanel::~OperationProgressPanel()
{
    queue_.Progress().SetListener(nullptr);
}

void OperationProgressPanel::ProgressChanged()
{
    const OperationProgress& progress = queue_.Progress();
    setVisible(progress.Running());
    if (!progress.Running())
        return;
    lblProgress->setText(QString::fromStdString(progress.Text()));
    pbProgress->setRange(0, static_cast<int>(std::min<size_t>(progress.Total(), INT_MAX)));
    pbProgress->setValue(static_cast<int>(std::min<size_t>(progress.Done(), INT_MAX)));
}
