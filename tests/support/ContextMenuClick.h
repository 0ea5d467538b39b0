#pragma once

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringList>
#include <QTest>

// What a user does with a context menu: a right click at `at` (in the view's viewport) opens it;
// the popup that came up is returned, nullptr when none did. The click reaches the view as the
// window system hands it on: the button, then the context menu event (which QTest does not make).
inline QMenu* OpenContextMenu(QAbstractScrollArea* view, QPoint at)
{
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

// The items of an open menu as shown: " (off)" after those disabled, "-" for separators.
inline QStringList MenuItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return items;
}

// Opens the context menu at `at` and clicks the item with this caption. False (with a warning) when
// no menu came up or it has no such enabled item; the menu is closed then.
inline bool ChooseFromContextMenu(QAbstractScrollArea* view, QPoint at, const QString& caption)
{
    QMenu* menu = OpenContextMenu(view, at);
    if (!menu) {
        qWarning("no context menu came up");
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text() != caption)
            continue;
        if (!action->isEnabled())
            break;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        return QTest::qWaitFor([menu] { return !menu->isVisible(); });
    }
    qWarning("no enabled item \"%s\" in %s", qPrintable(caption), qPrintable(MenuItems(menu).join(u'|')));
    menu->close();
    return false;
}
