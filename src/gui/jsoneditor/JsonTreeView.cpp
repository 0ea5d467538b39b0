#include "jsoneditor/JsonTreeView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

namespace {

const QString kMimeType = QStringLiteral("application/x-lanscout-json-node");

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

bool JsonTreeView::ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

JsonTreeView::JsonTreeView(QWidget* parent) : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    tmrDragMode.setInterval(20);
    connect(&tmrDragMode, &QTimer::timeout, this, &JsonTreeView::tmrDragModeTimer);
}

void JsonTreeView::tmrDragModeTimer()
{
    const bool move = ShiftHeld();
    if (move == dragMove_)
        return;
    dragMove_ = move;
    // The drag shows its cursor as an override cursor; swap it without waiting for the mouse.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(move ? Cursors().move : Cursors().copy, 0, 0));
}

void JsonTreeView::startDrag(Qt::DropActions)
{
    if (!currentIndex().isValid())
        return;
    auto* mime = new QMimeData;
    mime->setData(kMimeType, QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setDragCursor(Cursors().copy, Qt::CopyAction);
    drag->setDragCursor(Cursors().move, Qt::MoveAction);
    dragMove_ = ShiftHeld();
    tmrDragMode.start();
    drag->exec(Qt::CopyAction | Qt::MoveAction, dragMove_ ? Qt::MoveAction : Qt::CopyAction);
    tmrDragMode.stop();
}

void JsonTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && event->mimeData()->hasFormat(kMimeType)) {
        event->setDropAction(ShiftHeld() || dragMove_ ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void JsonTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event); // auto-scroll and auto-expand
    if (event->source() != this || !indexAt(event->position().toPoint()).isValid()) {
        event->ignore();
        return;
    }
    const bool move = event->modifiers().testFlag(Qt::ShiftModifier) || ShiftHeld();
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
}

void JsonTreeView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (event->source() != this || !event->mimeData()->hasFormat(kMimeType) || !target.isValid()) {
        event->ignore();
        return;
    }
    const bool move = event->modifiers().testFlag(Qt::ShiftModifier) || ShiftHeld();
    // Taken as a copy by the drag either way: the source is never removed by the view itself.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit nodeDropped(target, move);
}

void JsonTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deletePressed();
        return;
    }
    QTreeView::keyPressEvent(event);
}
