#pragma once

#include "common/MessageSink.h"

class QWidget;

// Shows the editor's messages as modal message boxes over the editor.
class JsonEditorMessageSink : public MessageSink
{
public:
    explicit JsonEditorMessageSink(QWidget* owner) : owner_(owner) {}
    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;

private:
    QWidget* owner_;
};
