#pragma once

#include <string>

// Sets the text of the main window's status line (second status bar panel).
void SetAppStatus(const std::string& text);
