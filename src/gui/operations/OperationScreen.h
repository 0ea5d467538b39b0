#pragma once

#include <QStyle>
#include <QWidget>

#include <initializer_list>
#include <memory>

class JobQueue;
class MessageSink;
class QPushButton;
class SelectedDevs;

// What every operation tab shares: the selected devices it works on, the job queue, where its
// message boxes go, and its buttons. A screen builds its controls in its own constructor and names
// the ones a user operates; the main window puts it on a tab.
class OperationScreen : public QWidget
{
    Q_OBJECT
    // Declared first: made before messages_ refers to it.
    std::unique_ptr<MessageSink> ownMessages_;

protected:
    // caption: the screen's and its tab page's title. messages: where the screen's boxes go
    // (message boxes owned by the screen when null).
    OperationScreen(const char* caption, SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages,
                    QWidget* parent);
    ~OperationScreen() override;

    // A button with an image, 41 pixels high and at least width wide (wider when the platform's font
    // needs it, so that the caption is never cut).
    QPushButton* ImageButton(const char* caption, QStyle::StandardPixmap icon, int width = 100);
    // The panel at the foot of a screen (54 pixels high) holding buttons from the left.
    QWidget* BottomPanel(std::initializer_list<QPushButton*> buttons);

    SelectedDevs& selectedDevs_;
    JobQueue& queue_;
    MessageSink& messages_;
};
