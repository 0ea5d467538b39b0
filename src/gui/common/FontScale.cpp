#include "common/FontScale.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDesignCharWidth = 5.0;

} // namespace

double FontScale(const QWidget* widget)
{
    return std::max(1.0, widget->fontMetrics().averageCharWidth() / kDesignCharWidth);
}

int Scaled(const QWidget* widget, int pixels)
{
    return static_cast<int>(std::lround(pixels * FontScale(widget)));
}

QSize Scaled(const QWidget* widget, QSize size)
{
    return {Scaled(widget, size.width()), Scaled(widget, size.height())};
}

int ColumnWidthFor(const QWidget* widget, const QString& text)
{
    // A cell draws its text inside a margin on each side (the style's focus frame and text
    // margin, 3 + 1 pixels a side in the usual styles); the rest keeps the last letter off the
    // grid line.
    return widget->fontMetrics().horizontalAdvance(text) + 2 * widget->fontMetrics().averageCharWidth();
}
