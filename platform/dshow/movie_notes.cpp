#include "dshow/movie_notes.h"

#include <deque>
#include <mutex>

#include "platform/dshow.h"
#include "platform/kernel.h"

namespace {

constexpr std::size_t kKeptNotes = 64;

std::mutex g_notesMutex;
// Never destroyed: a caller may still reach it while the process exits.
std::deque<std::string>& g_notes = *new std::deque<std::string>;

}  // namespace

void NoteMovie(const std::string& path, const std::string& what) { NoteMovieLine("movie: " + path + what); }

void NoteMovieLine(const std::string& line) {
    OutputDebugStringA((line + "\n").c_str());
    // Movies note from their decoding threads; no one need ever take the
    // lines, so only the newest are kept.
    std::lock_guard lock(g_notesMutex);
    if (g_notes.size() == kKeptNotes) g_notes.pop_front();
    g_notes.push_back(line);
}

bool PlatformTakeMovieNote(std::string* line) {
    std::lock_guard lock(g_notesMutex);
    if (g_notes.empty()) return false;
    *line = std::move(g_notes.front());
    g_notes.pop_front();
    return true;
}
