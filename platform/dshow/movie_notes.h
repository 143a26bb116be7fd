// What the movie road says of a file: why it was refused, why it ended
// early, what of it was dropped.
#pragma once

#include <string>

// "movie: <path><what>" on the debug output, kept for the caller's log.
void NoteMovie(const std::string& path, const std::string& what);
// A whole line, as another process (the movie checker) noted it.
void NoteMovieLine(const std::string& line);
