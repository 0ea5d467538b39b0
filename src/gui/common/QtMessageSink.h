#pragma once

#include "common/MessageSink.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// Shows core messages as modal message boxes with an OK button, owned by the given window.
class QtMessageSink : public MessageSink
{
public:
    explicit QtMessageSink(QWidget* owner = nullptr) : owner_(owner) {}
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    bool Confirm(const std::string& caption, const std::string& text) override;

private:
    QPointer<QWidget> owner_;
};

// A screen's sink: the one it was given (tests give a recorder), else boxes owned by the screen,
// kept in own.
MessageSink* SinkOrOwnBoxes(MessageSink* given, std::unique_ptr<MessageSink>& own, QWidget* owner);
