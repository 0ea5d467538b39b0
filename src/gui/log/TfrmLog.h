#pragma once

#include "log/LogLineQueue.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The window that shows the application log while the tool runs. It is the log's line callback
// (Entry, any thread): lines wait in a bounded queue where loggers do not hold each other up, and
// every 500 ms while the window is visible the GUI thread moves them into a read-only view that
// keeps at most MaxLines() lines. Closing the window only hides it; lines keep arriving. Destroying it
// removes its callback from the log first.
class TfrmLog final : public QWidget
{
    Q_OBJECT
public:
    using AppLogLine = LogLineQueue::AppLogLine;

    explicit TfrmLog(QWidget* parent = nullptr);
    ~TfrmLog() override;

    // The line callback for CLog::SetCallback, with the window as context.
    static void Entry(void* context, const char* line);

    // The limit of both the queue and the view (1000 until set).
    void SetMaxLines(unsigned maxLines);
    unsigned MaxLines() const;

    // Shows the window if hidden and brings it to the front.
    void ShowAndRaise();
    // Moves the waiting lines into the view now, as each tick of tmrUpdate does (while the window
    // is hidden they only move into the queue's own store of the newest lines).
    void ShowWaitingLines();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* redMain;
    QPushButton* btnClear;
    QCheckBox* chbAutoScroll;
    QTimer* tmrUpdate;
    QMenu* popupMain;
    QAction* miCopy;

    void tmrUpdateTimer();
    void btnClearClick();
    void miCopyClick();

    void AppendEntries(const LogLineQueue::Batch& entries);
    // Makes room for added lines: the view keeps at most MaxLines().
    void DropOldestLines(size_t added);
    // Appends the entries from first on at the end of the view, one line each.
    void InsertEntries(const LogLineQueue::Batch& entries, size_t first);

    LogLineQueue queue_;
    LogLineQueue::Batch batch_; // kept: its storage goes back to the queue at the next tick
};
