#pragma once

#include "common/MessageSink.h"

#include <QPointer>
#include <QWidget>

// Shows core messages as modal message boxes with an OK button, owned by the given window.
class QtMessageSink : public MessageSink
{
public:
    explicit QtMessageSink(QWidget* owner = nullptr) : owner_(owner) {}
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;

private:
    QPointer<QWidget> owner_;
};
