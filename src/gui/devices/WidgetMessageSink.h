#pragma once

#include "common/MessageSink.h"

class QWidget;

// Shows each message as a modal box with an OK button, owned by the given window (none: no owner).
class WidgetMessageSink : public MessageSink
{
public:
    explicit WidgetMessageSink(QWidget* owner = nullptr) : owner_(owner) {}
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;

private:
    QWidget* owner_;
};
