#include "operations/OperationScreen.h"

#include "common/QtMessageSink.h"
#include "transfer/JobQueue.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

OperationScreen::OperationScreen(const char* caption, SelectedDevs& selectedDevs, JobQueue& queue,
                                 MessageSink* messages, QWidget* parent)
    : QWidget(parent), selectedDevs_(selectedDevs), queue_(queue),
      messages_(*SinkOrOwnBoxes(messages, ownMessages_, this))
{
    setWindowTitle(QString::fromLatin1(caption));
    // Esc on the tab does what the status line's "Cancel" does. For the whole window while the tab
    // is shown (a hidden tab's shortcut is inactive): the pressed button is disabled while it runs,
    // so the focus is often elsewhere.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { queue_.CancelWaiting(); });
}

OperationScreen::~OperationScreen() = default;

QPushButton* OperationScreen::ImageButton(const char* caption, QStyle::StandardPixmap icon, int width)
{
    auto* button = new QPushButton(style()->standardIcon(icon), QString::fromLatin1(caption), this);
    button->setFixedSize(std::max(width, button->sizeHint().width()), 41);
    return button;
}

QWidget* OperationScreen::BottomPanel(std::initializer_list<QPushButton*> buttons)
{
    auto* panel = new QWidget(this);
    panel->setFixedHeight(54);
    auto* layout = new QHBoxLayout(panel);
    for (QPushButton* button : buttons)
        layout->addWidget(button);
    layout->addStretch();
    return panel;
}
