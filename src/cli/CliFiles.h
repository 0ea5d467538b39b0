#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The program's name, as its messages begin.
inline constexpr const char* kProgram = "lanscout-cli";

// Prints "lanscout-cli: message" and gives kExitUsage.
int Usage(std::ostream& err, const std::string& message);

// Files the command line reads (device lists, passwords, configurations, patches) are refused
// beyond this size, before anything is read; a device would not take more either.
inline constexpr int64_t kMaxInputFileBytes = int64_t{64} << 20;

enum class ReadFileResult
{
    Ok,
    CannotRead, // missing, a directory, no permission, or a read error
    TooLarge,   // more than kMaxInputFileBytes
};

// Reads a whole file. Pipes count as files ("--password-file <(pass show site-a)" keeps the secret
// off disk); their size is known only while reading, so for them the limit is checked as they go.
ReadFileResult ReadWholeFile(const std::string& path, std::string& data);

// The usage message for a file that ReadWholeFile refused; what names the file's role.
int FileRefused(std::ostream& err, ReadFileResult result, const std::string& what, const std::string& path);

// Whether text is one JSON value and nothing after it.
bool IsJsonText(const std::string& text);
