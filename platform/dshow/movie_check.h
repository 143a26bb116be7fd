// The caller's side of the movie checker (see platform/movie_checker.h).
#pragma once

#include <cstdint>
#include <string>

enum class MovieCheckVerdict { Passed, Refused, NoChecker };

struct MovieCheckResult {
    MovieCheckVerdict verdict = MovieCheckVerdict::NoChecker;
    // The checker's processor time, to be charged to the open's budget.
    std::int64_t nanoseconds = 0;
};

// Starts the checker that waits for the next file, if none is waiting: at
// the start of a program's COM (movies may come), when a movie's stream is
// made, and after each open.
void PrepareMovieChecker();
// Ends the checker waiting: at COM's end, and at the process's.
void EndMovieChecker();
// Checks the file (a native path) in the checker, ending it once its
// processor time and the calling thread's since the call reach
// `nanoseconds`; the reason for a refusal goes to the movie notes. The
// checker is reaped before this returns, whatever happened.
MovieCheckResult CheckMovieFile(const std::string& path, std::int64_t nanoseconds);
