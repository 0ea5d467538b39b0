#pragma once

#include "site/SitePatch.h"

#include <QDialog>

#include <vector>

class JobQueue;
class MessageSink;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class SelectedDevs;

// "Change on all": the user writes a JSON merge patch, sees per device what it changes (the
// configurations are fetched for that), and applies it: each device gets its own configuration
// with the change.
class TfrmSitePatch final : public QDialog
{
    Q_OBJECT
public:
    TfrmSitePatch(SelectedDevs& devs, JobQueue& queue, MessageSink& messages, QWidget* parent = nullptr);

    // What the last preview found, and after Apply what the devices were given.
    const std::vector<SitePatchPreview>& Previews() const { return previews_; }

private:
    void btnPreviewClick();
    void btnApplyClick();
    void PatchEdited();

    SelectedDevs& devs_;
    JobQueue& queue_;
    MessageSink& messages_;
    std::vector<SitePatchPreview> previews_;

    QPlainTextEdit* edPatch;
    QPushButton* btnPreview;
    QPlainTextEdit* redPreview;
    QLabel* lblPreview;
    QPushButton* btnApply;
    QPushButton* btnClose;
};
