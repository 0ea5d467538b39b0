#include "CliCommands.h"
#include "paths/TerminationCleanup.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Takes a secret out of the environment, so that no program this one starts inherits it, and
// wipes its characters where the kernel shows the start-up environment (/proc/PID/environ). Only
// before any thread exists: the environment is not safe to change while another thread reads it.
std::optional<std::string> TakeSecret(const char* name)
{
    std::optional<std::string> value;
    if (char* text = getenv(name)) {
        value = text;
        std::fill(text, text + strlen(text), '\0');
    }
    unsetenv(name);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    CliEnvironment env;
    env.password = TakeSecret("LANSCOUT_PASSWORD");
    env.webPassword = TakeSecret("LANSCOUT_WEB_PASSWORD");
    env.newWebPassword = TakeSecret("LANSCOUT_NEW_WEB_PASSWORD");
    env.progress = isatty(STDERR_FILENO) == 1;
    env.terminalOut = isatty(STDOUT_FILENO) == 1;
    // Ctrl+C or a scheduler's SIGTERM leaves no temporary files and no curl behind.
    EndCleanlyOnTerminationSignals();
    const std::vector<std::string> args(argv + 1, argv + argc); // before Qt looks at them

    QCoreApplication app(argc, argv);
    try {
        return RunCli(args, env, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "lanscout-cli: error: " << e.what() << std::endl;
        return 1;
    }
}
