// The movie checker: a small program built with the platform and placed
// beside the program's executable (`moviecheck`). Before a movie is opened,
// the checker opens it first, in a trial process held by the operating
// system to limits of processor time and address space, exactly as the
// player's demuxer will (the same library code and options: the open, the
// stream probe, seeks to the start, the middle and the end). The player
// opens only a file that passed; one whose trial ran past the open's
// budget or the checker's limits is refused, the reason in the movie notes.
// Where the checker cannot be started, the notes say so once and movies
// are opened as before, judged by their indexes alone. The checker is a
// child of the process, started ahead of need and kept between opens: it
// loads the library once and forks a trial for each file; it ends when the
// process does.
#pragma once

#include <cstdint>
#include <string>

// The trial's own limits, set by itself before it touches the file. The
// most the open may grow its address space by: a file whose open came to
// more is refused. The limit of its address space lies above that by the
// library's largest single allocation, so that an allocation the limit
// refuses (which the library may pass over) always finds the open beyond
// the most it may grow by.
inline constexpr std::int64_t kMovieCheckGrowthBytes = std::int64_t{128} << 20;
inline constexpr std::int64_t kMovieCheckAddressBytes = kMovieCheckGrowthBytes + (std::int64_t{128} << 20);
inline constexpr int kMovieCheckProcessorSeconds = 2;  // a backstop: the caller ends it at the open's budget
inline constexpr int kMovieCheckFiles = 16;

// Starts the checker that waits for the next file, if none is waiting: at
// the start of a program's COM (movies may come), when a movie's stream is
// made, and after each open.
void PlatformPrepareMovieChecker();
// Ends the checker waiting: at COM's end, and at the process's.
void PlatformEndMovieChecker();

// Who waits for the checker lets go of what it holds around the wait, so
// that other threads (the one answering the window) go on: `letGo` is
// called before the wait and returns what `takeBack` is given after it.
// Set once at start-up by the layer above; null: nothing is let go.
void PlatformSetLongWaitHooks(int (*letGo)(), void (*takeBack)(int held));

// What the last check of the process took (for tools and tests): the
// trial's processor time and the most memory it held, and whether it ran.
struct MovieCheckStats {
    bool ran = false;
    bool passed = false;
    std::int64_t checkNanoseconds = 0;    // its work on the file
    std::int64_t checkerNanoseconds = 0;  // all of it, its start too
    std::int64_t checkerPeakBytes = 0;  // resident
};
MovieCheckStats PlatformLastMovieCheck();

// Tests and tools only: the checker program to start instead of the one
// beside the executable; an empty path: none at all, silently (the judge of
// indexes alone, as where none can be started).
void PlatformSetMovieChecker(const std::string& path);
void PlatformResetMovieChecker();
