#include "CliMessageSink.h"

void CliMessageSink::ShowMessage(const std::string& caption, const std::string& text, MessageIcon)
{
    stream_ << caption << ": " << text << std::endl;
}

void CliMessageSink::SetAppStatus(const std::string& text)
{
    if (!text.empty())
        stream_ << text << std::endl;
}
