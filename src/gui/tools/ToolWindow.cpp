#include "tools/ToolWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Average character width of the 8-point font the sizes were chosen for.
constexpr double kDesignCharWidth = 5.0;

} // namespace

QSize ScaledClientSize(const QWidget* window, int width, int height)
{
    const double scale = std::max(1.0, window->fontMetrics().averageCharWidth() / kDesignCharWidth);
    return {static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale))};
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void ShowToolWindow(QWidget* window)
{
    if (window->isHidden())
        window->show();
    window->raise();
    window->activateWindow();
}
