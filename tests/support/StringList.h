#pragma once

#include <QStringList>

#include <initializer_list>

// A QStringList from plain literals (texts are not converted from char* implicitly here).
inline QStringList Strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromLatin1(text);
    return list;
}
