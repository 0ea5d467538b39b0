#pragma once

#include <string>

enum class MessageIcon
{
    None, // a plain box
    Information,
    Warning,
    Error,
};

// Where core logic reports a message that the user must see. The GUI shows a modal box with an OK
// button; tests record what was shown.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) = 0;
    // Asks a question with the answers Yes and No (No the default); true for Yes. A sink without a
    // user to ask answers No, so nothing is done unasked.
    virtual bool Confirm(const std::string& caption, const std::string& text)
    {
        (void)caption;
        (void)text;
        return false;
    }
};
