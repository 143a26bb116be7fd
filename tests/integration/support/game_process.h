// The game run as a process of its own in a window on a given X display, and
// what a test reads of it: its counters file and how it ended.
#pragma once

#include <sys/types.h>

#include <string>

#include "support/no_progress.h"

// Every wait here ends on progress: it goes on while the game presents
// frames or uses processor time, and gives up once it has done neither for
// the no-progress limit, or after the far total cap.
namespace gameprocess {

// Starts the game in `folder` on `display`, in a window, with its counters in
// `counters` and its standard error in the file `errors`; -1 when it cannot
// be started. Spawned, not forked: the test process has threads of its own.
pid_t Start(const std::string& folder, const std::string& display, const std::string& counters,
            const std::string& errors = "/dev/null");

// The whole of a file the game wrote (its standard error), empty when none.
std::string Contents(const std::string& path);

// A value of the counters file the game rewrites after each present
// ("presented", "first-input", "close"), or -1 while it has none.
long long Counter(const std::string& counters, const std::string& name);

// Waits until the game has presented `frames` more frames than `since`;
// false when it ended or did not get there.
bool WaitForFrames(pid_t game, const std::string& counters, long long since, long long frames);

// Waits until the game has reached the title and read its keys there; false
// when it ended or did not get there.
bool WaitForTitle(pid_t game, const std::string& counters);

// Whether the game still runs; an ended one is left to WaitForEnd to reap.
bool Running(pid_t game);

struct End {
    bool ended = false;      // by itself (else it was killed)
    bool signalled = false;  // ended by a signal
    int code = 0;            // its exit status, or the signal
};
// Waits for the game to end and reaps it. A game that has used no processor
// time for `noProgressMs` (0: stop it at once), or runs past the total cap,
// is killed.
End WaitForEnd(pid_t game, long long noProgressMs = NoProgressLimit().count());

}  // namespace gameprocess
