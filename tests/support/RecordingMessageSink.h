#pragma once

#include "common/MessageSink.h"

#include <string>
#include <vector>

// Records the messages that core or a screen would show, instead of opening modal boxes.
class RecordingMessageSink : public MessageSink
{
public:
    struct Message
    {
        std::string caption;
        std::string text;
        MessageIcon icon;
    };

    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override
    {
        messages.push_back({caption, text, icon});
    }

    std::vector<Message> messages;
};
