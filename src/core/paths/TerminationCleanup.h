#pragma once

// For a program without windows (the command-line tool): SIGINT, SIGTERM and SIGHUP are taken on a
// thread of their own, which removes the private temporary directory and ends the program with
// 128 + the signal's number; its curl children die with it. Call it first in main, before any
// other thread exists, so that every thread leaves these signals to that one.
void EndCleanlyOnTerminationSignals();
