#include "operations/OperationScreen.h"

#include "common/QtMessageSink.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

OperationScreen::OperationScreen(const char* caption, SelectedDevs& selectedDevs, JobQueue& queue,
                                 MessageSink* messages, QWidget* parent)
    : QWidget(parent), selectedDevs_(selectedDevs), queue_(queue),
      messages_(*SinkOrOwnBoxes(messages, ownMessages_, this))
{
    setWindowTitle(QString::fromLatin1(caption));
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
