#pragma once

#include <initializer_list>
#include <utility>

class QObject;

// Gives each control the object name it is known by (btnUpdate, edFilter ...): tests, style sheets
// and accessibility tools find the controls a user operates by these names, never through a
// screen's members.
void NameControls(std::initializer_list<std::pair<QObject*, const char*>> controls);
