#pragma once

#include "common/AppStatusSink.h"
#include "common/MessageSink.h"

#include <ostream>

// Where the core's message boxes and status line texts go on the command line: one message per
// line (or more, when the text holds line breaks) on the given stream, normally standard error.
class CliMessageSink : public MessageSink, public AppStatusSink
{
public:
    explicit CliMessageSink(std::ostream& stream) : stream_(stream) {}

    void ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon) override;
    // Empty texts (the status line being cleared) are not shown.
    void SetAppStatus(const std::string& text) override;

private:
    std::ostream& stream_;
};
