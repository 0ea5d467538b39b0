#pragma once

#include "common/MessageSink.h"

#include <functional>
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
        if (onShow)
            onShow();
    }

    std::vector<Message> messages;
    // Runs while a message is "open", to look at what the user could do meanwhile.
    std::function<void()> onShow;
};
