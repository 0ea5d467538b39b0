#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What lanscout-cli takes from its surroundings besides the arguments.
struct CliEnvironment
{
    std::optional<std::string> password;       // LANSCOUT_PASSWORD, when set
    std::optional<std::string> webPassword;    // LANSCOUT_WEB_PASSWORD, when set
    std::optional<std::string> newWebPassword; // LANSCOUT_NEW_WEB_PASSWORD, when set
    bool progress = false;                     // standard error is a terminal: show the progress line
    bool terminalOut = false;                  // standard output is a terminal: no control characters
};

// Runs one lanscout-cli command line (the arguments after the program name) and returns the exit
// code (kExitOk, kExitFailed, kExitUsage). Results go to out; messages, the core's message boxes
// and the progress line go to err. Needs a QCoreApplication in the calling thread, which it uses
// for the discovery socket and while it waits for the transfers.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env, std::ostream& out,
           std::ostream& err);
