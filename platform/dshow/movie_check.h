// The caller's side of the movie checker (see platform/movie_checker.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/movie_checker.h"

enum class MovieCheckVerdict { Passed, Refused, NoChecker };

struct MovieCheckResult {
    MovieCheckVerdict verdict = MovieCheckVerdict::NoChecker;
    // The checker's processor time, to be charged to the open's budget.
    std::int64_t nanoseconds = 0;
};

// Checks the file (a native path) in a trial of the checker, ending the
// trial once its processor time and the calling thread's since the call
// reach `nanoseconds`; the reason for a refusal goes to the movie notes.
// The trial is reaped before this returns, whatever happened, and so is a
// checker that ended; one still sound waits for the next file.
MovieCheckResult CheckMovieFile(const std::string& path, std::int64_t nanoseconds);
