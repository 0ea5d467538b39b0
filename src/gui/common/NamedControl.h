#pragma once

#include <QObject>
#include <QString>

// Gives a control its designer's name (btnFetch, edTextSearch ...) as it is made, so that tests and
// accessibility tools find it by what it is while the screen keeps the pointer to itself.
template <class Control> Control* Named(Control* control, const char* name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}
