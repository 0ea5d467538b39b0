#pragma once

#include <QTimer>
#include <QTreeView>

// The editor's tree view: a node is dragged with the left button onto another node of the same
// tree, copied, or moved while Shift is held. The mode is read again every 20 ms during a drag and
// shown by the cursor; Esc cancels the drag.
class JsonTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit JsonTreeView(QWidget* parent = nullptr);
    ~JsonTreeView() override;

    // Makes the copy and move cursors, once for all editors.
    static void LoadCursors();
    // The cursor images of a drag, by its mode.
    static const QPixmap& CopyCursor();
    static const QPixmap& MoveCursor();
    // True while Shift (either key) is held.
    static bool ShiftHeld();

signals:
    // The selected node was dropped on `target`; `move` tells the mode at the drop.
    void nodeDropped(const QModelIndex& target, bool move);
    // The Delete key.
    void deletePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void StartDrag();
    // Ends a drag without a drop (also after one), restoring the cursor.
    void EndDrag();
    void tmrDragModeTimer();

    QTimer tmrDragMode;
    bool pressed_ = false; // the left button went down on a node
    QPoint pressPos_;
    bool dragging_ = false;
    bool dragMove_ = false;
};
