#pragma once

#include <QSize>

class QString;
class QWidget;

// The screens' pixel sizes were chosen for an 8-point font at 96 dots per inch, whose average
// character is 5 pixels wide. They grow with the font in use, so that no text that fits there is
// cut here; they never shrink.

// How much wider the average character of widget's font is than that of the 8-point font (1.0 at
// least).
double FontScale(const QWidget* widget);
// A width (or any length) of the 8-point layout, scaled for widget's font.
int Scaled(const QWidget* widget, int pixels);
QSize Scaled(const QWidget* widget, QSize size);
// The width a list column needs to show text whole with widget's font: the text, the cell's
// margins and some air.
int ColumnWidthFor(const QWidget* widget, const QString& text);
