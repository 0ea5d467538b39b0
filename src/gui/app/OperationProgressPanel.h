#pragma once

#include <QWidget>

class JobQueue;
class QLabel;
class QProgressBar;
class QPushButton;

// The status line's part for running operations: "Firmware upgrade: 12 of 100 devices done", a
// progress bar and "Cancel" (JobQueue::CancelWaiting). It follows the queue's progress as jobs end
// and is hidden while no operation runs.
class OperationProgressPanel final : public QWidget
{
    Q_OBJECT
public:
    OperationProgressPanel(JobQueue& queue, QWidget* parent);
    ~OperationProgressPanel() override;

private:
    void ProgressChanged();

    QLabel* lblProgress;
    QProgressBar* pbProgress;
    QPushButton* btnCancel;

    JobQueue& queue_;
};
