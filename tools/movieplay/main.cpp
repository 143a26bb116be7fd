// Plays a movie file as a program using the framework does: loaded as a
// graphic, played, the graphic drawn each frame over the whole screen and
// presented; in a window, or headless on the virtual clock. Reports what
// each kind of call cost the calling thread in processor time, the pictures
// shown and when the last came, and the peak resident memory:
//   movieplay <movie> [seconds] [--ask-time] [--no-pump] [--end-open] [--seek <from>:<to>]... [--hold-at <s>]
//             [--no-checker]
// --ask-time asks the stream's time every frame (as a program keeping its
// own clock does); --no-pump never processes the window's messages (as a
// program busy with its own loop); --end-open ends the framework with the
// movie still open; --seek moves the movie to <to> seconds once it has
// played <from> seconds; --hold-at holds (pauses) it once it has played <s>
// seconds, so that it is released paused; --no-checker opens the movie
// without the movie checker (the judge of indexes alone). The wall time of the seeks, of the release of the
// movie's graphic and of the framework's end is reported too. The sound
// goes wherever the backend sends it: KELVO_AUDIO_CAPTURE=<file.wav>
// headless, SDL_AUDIODRIVER=disk in a window. What the movie checker took,
// and the whole process's processor time and peak memory, come last.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework_lock.h"
#include "graphics/draw/graph_record.h"
#include "graphics/movie/movie.h"
#include "graphics/movie/movie_record.h"
#include "kelvo/api.h"
#include "platform/kernel.h"
#include "platform/movie_checker.h"

namespace {

constexpr const char* kUsage =
    "usage: movieplay <movie> [seconds] [--ask-time] [--no-pump] [--end-open] [--seek <from>:<to>]...\n"
    "                 [--hold-at <s>] [--no-checker]\n"
    "       movieplay --help\n"
    "Plays the movie for its length and a second (or the seconds given), drawing it each frame, and\n"
    "reports the processor time of the open and the longest of each kind of call, the pictures shown\n"
    "and the peak resident memory, and the wall time of seeks, the release and the framework's end.\n"
    "KELVO_PLATFORM=headless plays it on the virtual clock.\n";

double Ms(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ThreadMs() { return Ms(CLOCK_THREAD_CPUTIME_ID); }
double ProcessMs() { return Ms(CLOCK_PROCESS_CPUTIME_ID); }

// What the movie checker took for the open, and the whole process so far.
void ReportChecker() {
    const MovieCheckStats check = PlatformLastMovieCheck();
    if (check.ran) {
        std::printf("checker: %s, %.1f ms of processor time on the file (%.1f ms in all), peak RSS %.1f MB\n",
                    check.passed ? "passed" : "refused", static_cast<double>(check.checkNanoseconds) / 1e6,
                    static_cast<double>(check.checkerNanoseconds) / 1e6,
                    static_cast<double>(check.checkerPeakBytes) / (1 << 20));
    } else {
        std::printf("checker: not run\n");
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process: %.1f ms of processor time, peak RSS %.1f MB\n", ProcessMs(),
                static_cast<double>(usage.ru_maxrss) / 1024.0);
}
// Real time, whatever clock the backend keeps.
double WallMs() { return Ms(CLOCK_MONOTONIC); }

struct Seek {
    double from, to;
    bool done = false;
};

struct CallCost {
    double longest = 0;
    int calls = 0;
    void Add(double ms) {
        longest = std::max(longest, ms);
        ++calls;
    }
};

int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    double seconds = -1;
    bool askTime = false, pump = true, endOpen = false;
    std::vector<Seek> seeks;
    double holdAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") return Usage(true);
        if (arg == "--ask-time") {
            askTime = true;
        } else if (arg == "--no-pump") {
            pump = false;
        } else if (arg == "--no-checker") {
            PlatformSetMovieChecker("");
        } else if (arg == "--end-open") {
            endOpen = true;
        } else if (arg == "--seek" && i + 1 < argc) {
            Seek seek{};
            if (std::sscanf(argv[++i], "%lf:%lf", &seek.from, &seek.to) != 2) return Usage(false);
            seeks.push_back(seek);
        } else if (arg == "--hold-at" && i + 1 < argc) {
            holdAt = std::atof(argv[++i]);
        } else if (arg[0] == '-') {
            return Usage(false);
        } else if (file == nullptr) {
            file = argv[i];
        } else if (seconds < 0) {
            seconds = std::atof(argv[i]);
            if (seconds <= 0) return Usage(false);
        } else {
            return Usage(false);
        }
    }
    if (file == nullptr) return Usage(false);

    ApiSetAllowDoubleStart(1);
    if (ApiInitFramework() < 0) {
        std::fprintf(stderr, "movieplay: the framework did not start\n");
        return 1;
    }
    ApiSetVBlankWait(0);
    double before = ThreadMs();
    const int graph = ApiLoadImageToGraph(file, 0);
    const double openMs = ThreadMs() - before;
    if (graph < 0) {
        std::fprintf(stderr, "movieplay: %s was refused (open: %.1f ms)\n", file, openMs);
        ReportChecker();
        ApiEndFramework();
        return 1;
    }
    MovieRecord* movie = nullptr;
    LONGLONG length = 0;
    {
        FrameworkLockScope lock;
        movie = LookupMovie(LookupGraph(graph)->movieHandle);
        movie->mediaSeeking->GetDuration(&length);
        PlayGraphMovie(graph);
    }
    if (seconds < 0) seconds = static_cast<double>(length) / 1e7 + 1;
    std::printf("movie %s: %.3f s long, %d x %d\n", file, static_cast<double>(length) / 1e7, movie->width,
                movie->height);

    CallCost draws, times, seekCalls, seekWalls;
    int pictures = 0;
    DWORD lastClock = movie->lastUpdateClock;
    double lastPictureAt = -1;
    const DWORD start = timeGetTime();
    for (;;) {
        const double at = (timeGetTime() - start) / 1000.0;
        if (at >= seconds || (pump && ApiProcessMessage() < 0)) break;
        for (Seek& seek : seeks) {
            if (seek.done || at < seek.from) continue;
            seek.done = true;
            FrameworkLockScope lock;
            before = ThreadMs();
            const double wallBefore = WallMs();
            movie->stream->Seek(static_cast<STREAM_TIME>(seek.to * 1e7));
            seekCalls.Add(ThreadMs() - before);
            seekWalls.Add(WallMs() - wallBefore);
        }
        if (holdAt >= 0 && at >= holdAt) {
            holdAt = -1;
            FrameworkLockScope lock;
            HoldGraphMovie(graph);
        }
        if (askTime) {
            FrameworkLockScope lock;
            STREAM_TIME now = 0;
            before = ThreadMs();
            movie->stream->GetTime(&now);
            times.Add(ThreadMs() - before);
        }
        before = ThreadMs();
        ApiStretchBlitGraph(0, 0, 640, 480, graph, 0);
        draws.Add(ThreadMs() - before);
        if (movie->lastUpdateClock != lastClock) {
            lastClock = movie->lastUpdateClock;
            ++pictures;
            lastPictureAt = (lastClock - start) / 1000.0;
        }
        ApiPresentScreen();
        Sleep(15);
    }
    const double played = (timeGetTime() - start) / 1000.0;
    double releaseMs = -1, releaseProcessorMs = 0;
    if (!endOpen) {
        const double wallBefore = WallMs();
        before = ThreadMs();
        ApiReleaseGraph(graph, 0);
        releaseProcessorMs = ThreadMs() - before;
        releaseMs = WallMs() - wallBefore;
    }
    const double endBefore = WallMs();
    ApiEndFramework();
    const double endMs = WallMs() - endBefore;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("open %.1f ms; longest draw %.1f ms of %d", openMs, draws.longest, draws.calls);
    if (askTime) std::printf(", longest time %.1f ms of %d", times.longest, times.calls);
    if (!seeks.empty())
        std::printf(", longest seek %.1f ms of %d (%.1f ms of wall time)", seekCalls.longest, seekCalls.calls,
                    seekWalls.longest);
    std::printf("\npictures shown %d, the last at %.3f s; played %.3f s; peak RSS %.1f MB\n", pictures, lastPictureAt,
                played, static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (releaseMs >= 0) std::printf("release %.1f ms (%.1f ms of processor time), ", releaseMs, releaseProcessorMs);
    std::printf("end %.1f ms of wall time\n", endMs);
    ReportChecker();
    return 0;
}
