#pragma once

#include <QSize>

class QWidget;

// Pieces the small tool windows share.

// A client size laid out for an 8-point font at 96 dots per inch, widened for the font in use so
// that no text that fits there is cut here.
QSize ScaledClientSize(const QWidget* window, int width, int height);

// Puts window in the middle of the screen it is on (the primary one before it is shown).
void CentreOnScreen(QWidget* window);

// Shows window if it is hidden and brings it to the front.
void ShowToolWindow(QWidget* window);
