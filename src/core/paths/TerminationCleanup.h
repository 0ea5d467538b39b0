#pragma once

#include <functional>

class QObject;

// For a program without windows (the command-line tool): SIGINT, SIGTERM and SIGHUP are taken on a
// thread of their own, which removes the private temporary directory and ends the program with
// 128 + the signal's number; its curl children die with it. Call it first in main, before any
// other thread exists, so that every thread leaves these signals to that one.
void EndCleanlyOnTerminationSignals();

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
