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

    // A question is recorded like a message (icon None) and answered with confirmAnswer.
    bool Confirm(const std::string& caption, const std::string& text) override
    {
        ShowMessage(caption, text, MessageIcon::None);
        return confirmAnswer;
    }

    std::vector<Message> messages;
    bool confirmAnswer = false;
    // Runs while a message is "open", to look at what the user could do meanwhile.
    std::function<void()> onShow;
};
