// The threads' stops run when the program leaves without ending what it
// started: the exit then destroys the statics those threads still read,
// the libraries' own among them.
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/kernel.h"

namespace {

struct ExitStops {
    std::mutex mutex;
    std::vector<void (*)()> stops;  // in the order they were added
    bool ran = false;
};

// Never destroyed: it is read on the way out.
ExitStops& Stops() {
    static ExitStops* stops = new ExitStops;
    return *stops;
}

void RunStops() {
    ExitStops& e = Stops();
    std::vector<void (*)()> stops;
    {
        std::lock_guard lock(e.mutex);
        if (e.ran) return;
        e.ran = true;
        stops = e.stops;
    }
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) (*stop)();
}

void RunStopsOnExit(int, void*) { RunStops(); }

// The exit of the main thread, by exit() or a return from main, destroys
// the thread's own thread_local objects first of all, before it runs the
// process's exit handlers and destroys its statics (in the reverse order of
// their registration: a library loaded or a static made on another thread
// since, OpenGL's compiler's say, goes before any handler registered here).
struct MainThreadExit {
    ~MainThreadExit() {
        if (armed) RunStops();
    }
    bool armed = false;
};

}  // namespace

void PlatformStopBeforeExit(void (*stop)()) {
    if (PlatformIsMainThread()) {
        thread_local MainThreadExit mainThreadExit;
        mainThreadExit.armed = true;
    }
    ExitStops& e = Stops();
    std::lock_guard lock(e.mutex);
    for (auto known : e.stops)
        if (known == stop) return;
    e.stops.push_back(stop);
    // An exit from another thread runs the handlers alone: one registered
    // now runs before the statics made so far go, and the newest one runs
    // all the stops (the older ones find them done). One registration per
    // kind of work: a handful in all.
    on_exit(RunStopsOnExit, nullptr);
}
