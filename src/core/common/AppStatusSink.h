#pragma once

#include <string>

// The application's status line. The main window shows the text; tests record it.
class AppStatusSink
{
public:
    virtual ~AppStatusSink() = default;
    virtual void SetAppStatus(const std::string& text) = 0;
};
