#ifndef FWR_BLPROC_STOPSIGNAL_H
#define FWR_BLPROC_STOPSIGNAL_H

#include <QString>

#include <functional>

// How the worker takes SIGTERM, SIGINT and SIGHUP (a service manager or the
// engine stopping it, Ctrl-C in a terminal, the terminal going away).
//
// The three signals are blocked in every thread: blockSignals() runs first
// in main, before any other thread exists, and threads inherit the mask (the
// commands the worker starts get an empty mask). A thread of its own takes
// them with sigwaitinfo, so no handler ever runs, and writes the signal's
// number into a pipe that a QSocketNotifier of the main thread watches: the
// stop runs from the main thread's event loop. When the main thread has not
// taken it up within kHandOverMs (a slot of it is busy, waiting for a
// locked database say), the signal thread runs the stop itself. Should the
// stop not have ended the process kStopBoundMs after the signal, the process
// ends at once with the same status. Signals after the first are ignored.
class CStopSignal
{
public:
    // The stop: called once with the signal's number, after CGlobal::
    // requestStop() has begun the stop on the calling thread; it ends the
    // process.
    using StopFunction = std::function<void(int)>;

    static const int kHandOverMs = 2000;
    static const int kStopBoundMs = 15000;

    static void blockSignals();
    // Starts taking the signals; on the main thread, with the application
    // object made. False (nothing started) when the pipe or the thread
    // cannot be made: the signals then stay blocked, pending.
    static bool start(StopFunction stop);
    // Why start() failed: what could not be made, with the system's text.
    static QString startProblem();
    // "SIGTERM", "SIGINT", "SIGHUP"; "signal <n>" for any other.
    static QString signalName(int signal);
};

#endif
