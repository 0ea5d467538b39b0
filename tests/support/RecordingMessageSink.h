#pragma once

#include "common/MessageSink.h"

#include <string>
#include <vector>

// Keeps every message it is shown, in order, instead of showing a box.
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

    // The texts alone, for comparing with the expected messages in one go.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Message& m : messages)
            texts.push_back(m.text);
        return texts;
    }

    void Clear() { messages.clear(); }

    std::vector<Message> messages;
};
