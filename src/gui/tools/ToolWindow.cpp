#include "tools/ToolWindow.h"

#include "common/FontScale.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

ToolWindow::ToolWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

QSize ToolWindow::ScaledClientSize(int width, int height) const
{
    return Scaled(this, QSize(width, height));
}

void ToolWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shownOn)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(shownOn->availableGeometry().center());
    move(frame.topLeft());
}

void ShowToolWindow(QWidget* window)
{
    if (window->isHidden())
        window->show();
    window->raise();
    window->activateWindow();
}

QTableWidget* NewOneColumnList(QWidget* parent)
{
    auto* list = new QTableWidget(0, 1, parent);
    list->horizontalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

void AppendRow(QTableWidget* list, const QString& text)
{
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, new QTableWidgetItem(text));
}

QStringList RowTexts(const QTableWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->rowCount(); ++row)
        rows << list->item(row, 0)->text();
    return rows;
}
