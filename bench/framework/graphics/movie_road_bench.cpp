// What a movie's picture costs a program that plays it through the framework
// (loaded as a graphic with its sound on, drawn over the whole screen and
// presented every 15 ms until it ends), beside the library's command line
// doing the same file's demux and decode on one thread, its pictures into
// B, G, R, A rows and its sound into 16-bit samples:
//   ffmpeg -threads 1 -i FILE -pix_fmt bgra -f null -
// Both run in each iteration, one after the other, and each is timed by the
// processor time of its whole process: the framework's every thread (its
// start-up excepted: it is made once), the command line's as a child. The
// iteration's time is the framework's; "ratio" is the framework's over the
// command line's, summed over the iterations. H.264 with AAC at 640 x 480,
// 1280 x 720, 1920 x 1080 and 3840 x 2160, on a 16-bit screen, headless.
// The command line must be installed (Debian's ffmpeg package).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <string>

#include "core/framework_lock.h"
#include "graphics/draw/graph_record.h"
#include "graphics/movie/movie.h"
#include "graphics/movie/movie_record.h"
#include "kelvo/api.h"
#include "platform/kernel.h"
#include "support/headless_framework.h"
#include "support/pattern_movie.h"

extern char** environ;

namespace {

double ProcessSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// The command line's processor time on the file, or a negative value when it
// could not be run or failed.
double CommandLineSeconds(const std::string& path) {
    const char* argv[] = {"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", path.c_str(),
                          "-pix_fmt", "bgra", "-f", "null", "-", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Plays the movie as a program does; false when it did not open.
bool PlayThroughFramework(const std::string& path) {
    const int graph = ApiLoadImageToGraph(path.c_str(), 0);
    if (graph < 0) return false;
    const MovieRecord* movie = nullptr;
    LONGLONG length = 0;
    {
        FrameworkLockScope lock;
        movie = LookupMovie(LookupGraph(graph)->movieHandle);
        movie->mediaSeeking->GetDuration(&length);
        PlayGraphMovie(graph);
    }
    const DWORD start = timeGetTime();
    // Its length and a second at most: the end of the pictures ends it first.
    while (movie->sampleRunning && (timeGetTime() - start) * LONGLONG{10000} < length + 10000000) {
        ApiStretchBlitGraph(0, 0, 640, 480, graph, 0);
        ApiPresentScreen();
        Sleep(15);
    }
    ApiReleaseGraph(graph, 0);
    return true;
}

void BM_MovieThroughFrameworkAgainstCommandLine(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int pictures = static_cast<int>(state.range(2));
    const std::string& path = pattern_movie::Path(width, height, pictures, true);
    const HeadlessFramework started("movie_road_bench", true, false);
    double framework = 0, commandLine = 0;
    for (auto _ : state) {
        const double line = CommandLineSeconds(path);
        if (line < 0) {
            state.SkipWithError("ffmpeg could not be run on the movie");
            break;
        }
        const double before = ProcessSeconds();
        if (!PlayThroughFramework(path)) {
            state.SkipWithError("the framework did not open the movie");
            break;
        }
        const double spent = ProcessSeconds() - before;
        state.SetIterationTime(spent);
        framework += spent;
        commandLine += line;
    }
    const double played = static_cast<double>(state.iterations()) * pictures;
    if (played > 0 && commandLine > 0) {
        state.counters["framework_ms_per_picture"] = framework * 1e3 / played;
        state.counters["ffmpeg_ms_per_picture"] = commandLine * 1e3 / played;
        state.counters["ratio"] = framework / commandLine;
    }
}

}  // namespace

BENCHMARK(BM_MovieThroughFrameworkAgainstCommandLine)
    ->Args({640, 480, 250})
    ->Args({1280, 720, 250})
    ->Args({1920, 1080, 250})
    ->Args({3840, 2160, 100})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
