#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

// Tests reach a screen's controls as a user does: by their place and name, never through the
// screen's members. A control that is not there ends the test run with its name.
template <class T> T* Control(const QObject* owner, const char* name)
{
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no control named %s", qPrintable(owner->objectName()), name);
    return found;
}

// The one child of type T (a dialog or tool window that the owner made).
template <class T> T* Child(const QObject* owner)
{
    T* found = owner->findChild<T*>();
    if (!found)
        qFatal("%s has no %s", qPrintable(owner->objectName()), T::staticMetaObject.className());
    return found;
}

// A top-level window of type T by its name.
template <class T> T* TopLevelWindow(const char* name)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(window); found && found->objectName() == QLatin1String(name))
            return found;
    qFatal("no window named %s", name);
    return nullptr;
}

// Replaces a field's text as a user does: selects it all and types over it (an empty text deletes
// it).
inline void TypeInto(QLineEdit* field, const QString& text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}
