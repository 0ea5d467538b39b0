#pragma once

#include <functional>

class QObject;

// For a program without windows (the command-line tool): SIGINT, SIGTERM and SIGHUP are taken on a
// thread of their own, which removes the files being written (AtomicFile) and the private temporary
// directory and ends the program with 128 + the signal's number; its curl children die with it. Call it first
// in main, before any other thread exists, so that every thread leaves these signals to that one.
void EndCleanlyOnTerminationSignals();

// While one lives, the first SIGINT (Ctrl+C) that EndCleanlyOnTerminationSignals takes calls
// interrupt on the signal thread instead of ending the program (to cancel what has not started); a
// second one, or SIGTERM or SIGHUP, ends the program as above.
class TerminationInterrupt
{
public:
    explicit TerminationInterrupt(std::function<void()> interrupt);
    ~TerminationInterrupt();
    TerminationInterrupt(const TerminationInterrupt&) = delete;
    TerminationInterrupt& operator=(const TerminationInterrupt&) = delete;
};

// For a program with windows: the same signals, but while a TerminationCloser lives the first one
// closes the program the way its user would (on the thread of the closer's context, through the
// event loop), so that settings are saved at the end of a desktop session too; a second signal, or
// one without a closer, ends the program as above. Call it once, early in main.
void CloseOnTerminationSignals();

class TerminationCloser
{
public:
    TerminationCloser(QObject* context, std::function<void()> close);
    ~TerminationCloser();
    TerminationCloser(const TerminationCloser&) = delete;
    TerminationCloser& operator=(const TerminationCloser&) = delete;
};
