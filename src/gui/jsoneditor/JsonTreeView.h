#pragma once

#include <QTimer>
#include <QTreeView>

// The editor's tree view: nodes are dragged onto other nodes of the same tree, copied, or moved
// while Shift is held. The mode is read again every 20 ms during a drag and shown by the cursor.
class JsonTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit JsonTreeView(QWidget* parent = nullptr);

    // Makes the copy and move cursors, once for all editors.
    static void LoadCursors();
    // True while Shift (either key) is held.
    static bool ShiftHeld();

signals:
    // The selected node was dropped on `target`; `move` tells the mode at the drop.
    void nodeDropped(const QModelIndex& target, bool move);
    // The Delete key.
    void deletePressed();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tmrDragModeTimer();

    QTimer tmrDragMode;
    bool dragMove_ = false;
};
