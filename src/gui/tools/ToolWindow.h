#pragma once

#include <QSize>
#include <QStringList>
#include <QWidget>

class QTableWidget;

// A small tool window: a top-level window of its own (owned by parent), opened in the middle of
// the screen the first time it is shown.
class ToolWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ToolWindow(QWidget* parent, Qt::WindowFlags flags = Qt::Window);

    // A client size laid out for an 8-point font at 96 dots per inch, widened for the font in use
    // so that no text that fits there is cut here.
    QSize ScaledClientSize(int width, int height) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

// Shows window if it is hidden and brings it to the front.
void ShowToolWindow(QWidget* window);

// The tools' result lists: one column of text rows, no header, grid lines, whole-row selection.
QTableWidget* NewOneColumnList(QWidget* parent);
void AppendRow(QTableWidget* list, const QString& text);
QStringList RowTexts(const QTableWidget* list);
