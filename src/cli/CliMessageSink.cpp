#include "CliMessageSink.h"

#include "common/TextEncoding.h"

void CliMessageSink::ShowMessage(const std::string& caption, const std::string& text, MessageIcon)
{
    stream_ << Printable(caption) << ": " << Printable(text, true) << std::endl;
}

void CliMessageSink::SetAppStatus(const std::string& text)
{
    if (!text.empty())
        stream_ << Printable(text) << std::endl;
}
