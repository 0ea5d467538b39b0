#include "CliCommands.h"
#include "paths/TerminationCleanup.h"

#include <QCoreApplication>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Ctrl+C or a scheduler's SIGTERM leaves no temporary files and no curl behind.
    EndCleanlyOnTerminationSignals();
    const std::vector<std::string> args(argv + 1, argv + argc); // before Qt looks at them
    CliEnvironment env;
    if (const char* password = getenv("LANSCOUT_PASSWORD"))
        env.password = password;
    if (const char* password = getenv("LANSCOUT_WEB_PASSWORD"))
        env.webPassword = password;
    if (const char* password = getenv("LANSCOUT_NEW_WEB_PASSWORD"))
        env.newWebPassword = password;
    env.progress = isatty(STDERR_FILENO) == 1;
    env.terminalOut = isatty(STDOUT_FILENO) == 1;

    QCoreApplication app(argc, argv);
    try {
        return RunCli(args, env, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "lanscout-cli: error: " << e.what() << std::endl;
        return 1;
    }
}
