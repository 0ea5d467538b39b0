#include "jsoneditor/JsonTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The drag cursors, named as the application's resources name them.
struct DragCursors
{
    QPixmap copy; // "IC_COPYDATA"
    QPixmap move; // "IC_MOVEDATA"
};

DragCursors& Cursors()
{
    static DragCursors cursors;
    return cursors;
}

// An arrow with a small sheet below it: a plus on the sheet for a copy, a bent arrow for a move.
QPixmap DrawCursor(bool copy)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{1, 1}, {1, 17}, {5, 13}, {8, 20}, {10, 19}, {7, 12}, {12, 12}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    p.drawRect(QRectF(14.5, 18.5, 12, 10));
    p.setPen(QPen(Qt::black, 2));
    if (copy) {
        p.drawLine(QPointF(20.5, 20.5), QPointF(20.5, 26.5));
        p.drawLine(QPointF(17.5, 23.5), QPointF(23.5, 23.5));
    } else {
        p.drawLine(QPointF(17, 26), QPointF(17, 22));
        p.drawLine(QPointF(17, 22), QPointF(24, 22));
        p.drawLine(QPointF(21.5, 19.5), QPointF(24, 22));
        p.drawLine(QPointF(21.5, 24.5), QPointF(24, 22));
    }
    return pixmap;
}

} // namespace

void JsonTreeView::LoadCursors()
{
    DragCursors& cursors = Cursors();
    if (!cursors.copy.isNull())
        return;
    cursors.copy = DrawCursor(true);
    cursors.move = DrawCursor(false);
}

const QPixmap& JsonTreeView::CopyCursor()
{
    return Cursors().copy;
}

const QPixmap& JsonTreeView::MoveCursor()
{
    return Cursors().move;
}

bool JsonTreeView::ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

JsonTreeView::JsonTreeView(QWidget* parent) : QTreeView(parent)
{
    // Nodes go only from this tree to this tree: the view drags them itself with the mouse, which
    // needs nothing from the platform's drag and drop.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    tmrDragMode.setInterval(20);
    connect(&tmrDragMode, &QTimer::timeout, this, &JsonTreeView::tmrDragModeTimer);
}

JsonTreeView::~JsonTreeView()
{
    EndDrag();
}

void JsonTreeView::tmrDragModeTimer()
{
    const bool move = ShiftHeld();
    if (move == dragMove_)
        return;
    dragMove_ = move;
    QGuiApplication::changeOverrideCursor(QCursor(move ? MoveCursor() : CopyCursor(), 0, 0));
}

void JsonTreeView::StartDrag()
{
    dragging_ = true;
    dragMove_ = ShiftHeld();
    QGuiApplication::setOverrideCursor(QCursor(dragMove_ ? MoveCursor() : CopyCursor(), 0, 0));
    tmrDragMode.start();
}

void JsonTreeView::EndDrag()
{
    pressed_ = false;
    if (!dragging_)
        return;
    dragging_ = false;
    tmrDragMode.stop();
    QGuiApplication::restoreOverrideCursor();
    setState(NoState);
}

void JsonTreeView::mousePressEvent(QMouseEvent* event)
{
    EndDrag();
    QTreeView::mousePressEvent(event);
    // The press selects the node under it: that is the node a drag takes.
    pressed_ = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    pressPos_ = event->position().toPoint();
}

void JsonTreeView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        return;
    if (pressed_ && event->buttons().testFlag(Qt::LeftButton) && currentIndex().isValid() &&
        (event->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        StartDrag();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void JsonTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) {
        pressed_ = false;
        QTreeView::mouseReleaseEvent(event);
        return;
    }
    // The mode at the moment of the drop decides.
    const bool move = event->modifiers().testFlag(Qt::ShiftModifier) || ShiftHeld();
    EndDrag();
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid())
        emit nodeDropped(target, move);
}

void JsonTreeView::keyPressEvent(QKeyEvent* event)
{
    if (dragging_) {
        if (event->key() == Qt::Key_Escape)
            EndDrag(); // the drag is dropped nowhere
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void JsonTreeView::hideEvent(QHideEvent* event)
{
    EndDrag();
    QTreeView::hideEvent(event);
}
