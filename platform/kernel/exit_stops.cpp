// The threads' stops run when the program leaves without ending what it
// started: the exit then destroys the statics those threads still read,
// the libraries' own among them.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/kernel.h"

namespace {

struct ExitStops {
    std::mutex mutex;
    std::vector<void (*)()> stops;  // in the order they were added
    void (*hold)() = nullptr;       // runs before them
    bool ran = false;
};

// The process whose threads the stops stop. A child forked from it has none
// of them: its exit must not wait for them, nor take a lock one of them may
// have held at the fork.
std::atomic<pid_t> g_stopsProcess{0};

// Never destroyed: it is read on the way out.
ExitStops& Stops() {
    static ExitStops* stops = new ExitStops;
    return *stops;
}

void RunStops() {
    if (PlatformInForkedChild()) return;
    ExitStops& e = Stops();
    std::vector<void (*)()> stops;
    void (*hold)() = nullptr;
    {
        std::lock_guard lock(e.mutex);
        if (e.ran) return;
        e.ran = true;
        stops = e.stops;
        hold = e.hold;
    }
    if (hold != nullptr) hold();
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) (*stop)();
}

void RunStopsOnExit(int, void*) { RunStops(); }

// The exit of the main thread, by exit() or a return from main, destroys
// the thread's own thread_local objects first of all, before it runs the
// process's exit handlers and destroys its statics (in the reverse order of
// their registration: a library loaded or a static made on another thread
// since, OpenGL's compiler's say, goes before any handler registered here).
// Made on the main thread as the process starts (static initialisation runs
// there), whichever thread adds the stops.
struct MainThreadExit {
    ~MainThreadExit() { RunStops(); }
};

bool ArmMainThreadExit() {
    thread_local MainThreadExit mainThreadExit;
    (void)mainThreadExit;
    return true;
}

[[maybe_unused]] const bool g_mainThreadExitArmed = ArmMainThreadExit();

}  // namespace

// exit(), from any thread: the stops run first of all, before the C
// library's exit runs any handler. Exit handlers run newest first, and a
// library's statics made while the program runs (OpenGL's compiler's, made
// as the video thread draws) are newer than any registered here: an exit
// from a program thread ran their destructors beside the threads still
// using them. (A return from main comes through MainThreadExit.)
extern "C" void exit(int status) noexcept {
    using Exit = void (*)(int);
    static const Exit libraryExit = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    RunStops();
    if (libraryExit != nullptr) libraryExit(status);
    std::fflush(nullptr);
    _exit(status);
}

bool PlatformInForkedChild() {
    const pid_t stopsProcess = g_stopsProcess.load();
    return stopsProcess != 0 && stopsProcess != getpid();
}

namespace {

// Adds `stop` to the stops, or makes it the hold when `hold` is set.
void AddBeforeExit(void (*stop)(), bool hold) {
    ExitStops& e = Stops();
    std::lock_guard lock(e.mutex);
    g_stopsProcess = getpid();
    if (hold) {
        if (e.hold == stop) return;
        e.hold = stop;
    } else {
        for (auto known : e.stops)
            if (known == stop) return;
        e.stops.push_back(stop);
    }
    // An exit from another thread runs the handlers alone: one registered
    // now runs before the statics made so far go, and the newest one runs
    // all the stops (the older ones find them done). One registration per
    // kind of work: a handful in all.
    on_exit(RunStopsOnExit, nullptr);
}

}  // namespace

void PlatformStopBeforeExit(void (*stop)()) { AddBeforeExit(stop, false); }

void PlatformHoldBeforeExit(void (*hold)()) { AddBeforeExit(hold, true); }
