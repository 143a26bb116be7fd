// The wall time of a movie's open as a program meets it: a program started
// as a user starts one (its backend from the environment: headless, or
// KELVO_PLATFORM=sdl for a window under a display) loads the movie as a
// graphic through the framework's own call, three times one after another,
// and each load is timed. The same program runs twice in
// each iteration, with the movie checker and without it (the judge of
// indexes alone, as before the checker), so "extra_first_ms" and
// "extra_next_ms" are what the checker adds to the first load and to the
// loads that follow it. "gap_ms" is how long after the framework's start
// the first load comes: 0, at once; 100, after the program's other loading.
// The movies: MP4 (H.264, AAC), Matroska, AVI (MPEG-4 part 2) and Ogg
// (Theora, Vorbis) of 640 x 480 to 3840 x 2160, one second of 25 pictures
// with sound. Run from the build folder, for example:
//   ./movie_open_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kelvo/api.h"
#include "movie_writer.h"
#include "platform/movie_checker.h"

extern char** environ;

namespace {

constexpr int kLoads = 3;

double WallMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

const char* const kContainers[] = {"mp4", "matroska", "avi", "ogg"};
const char* const kExtensions[] = {".mp4", ".mkv", ".avi", ".ogv"};

const std::string& MoviePath(int container, int width, int height) {
    static std::map<std::tuple<int, int, int>, std::string> written;
    std::string& path = written[{container, width, height}];
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() /
            ("kelvo-open-bench-" + std::to_string(width) + "x" + std::to_string(height) + kExtensions[container]))
               .string();
    TestMovieSpec spec;
    spec.container = kContainers[container];
    if (container == 2) spec.videoEncoder = "mpeg4";
    spec.width = width;
    spec.height = height;
    spec.frames = 25;
    spec.framesPerSecond = 25;
    spec.soundRate = 44100;
    if (!WriteTestMovie(path, spec)) std::abort();
    return path;
}

// The child: a program that starts the framework, waits `gapMs`, and loads
// the movie kLoads times, writing each load's wall time in ms.
int Program(const char* path, bool checker, int gapMs) {
    if (!checker) PlatformSetMovieChecker("");
    if (ApiInitFramework() < 0) return 1;
    ::usleep(static_cast<useconds_t>(gapMs) * 1000);
    std::vector<int> graphs;
    for (int load = 0; load < kLoads; ++load) {
        const double start = WallMs();
        const int graph = ApiLoadImageToGraph(path, 0);
        const double took = WallMs() - start;
        if (graph < 0) return 1;
        graphs.push_back(graph);
        std::printf("%.3f\n", took);
    }
    for (const int graph : graphs) ApiReleaseGraph(graph, 0);
    ApiEndFramework();
    return 0;
}

// The loads' wall times, as a program started as a user starts it reports
// them; empty when it failed.
std::vector<double> RunProgram(const std::string& path, bool checker, int gapMs) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const std::string self = "/proc/self/exe", withChecker = checker ? "1" : "0", gap = std::to_string(gapMs);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--program"), const_cast<char*>(path.c_str()),
                    const_cast<char*>(withChecker.c_str()), const_cast<char*>(gap.c_str()), nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    if (std::getenv("KELVO_PLATFORM") == nullptr) envp.push_back(const_cast<char*>("KELVO_PLATFORM=headless"));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string out;
    char bytes[256];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0;)
        out.append(bytes, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 1;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || status != 0) return {};
    std::vector<double> times;
    for (const char* at = out.c_str(); *at != '\0';) {
        char* end = nullptr;
        times.push_back(std::strtod(at, &end));
        at = *end == '\n' ? end + 1 : end;
        if (end == at) break;
    }
    return times.size() == kLoads ? times : std::vector<double>{};
}

void BM_MovieOpen(benchmark::State& state) {
    const int container = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const int gapMs = static_cast<int>(state.range(3));
    const std::string& path = MoviePath(container, width, height);
    double first[2] = {}, next[2] = {};
    for (auto _ : state) {
        for (const bool checker : {false, true}) {
            const std::vector<double> times = RunProgram(path, checker, gapMs);
            if (times.empty()) {
                state.SkipWithError("the program did not load the movie");
                return;
            }
            first[checker] += times[0];
            for (int load = 1; load < kLoads; ++load) next[checker] += times[load] / (kLoads - 1);
            if (checker) state.SetIterationTime(times[0] / 1e3);
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first[0] / runs;
    state.counters["next_ms"] = next[0] / runs;
    state.counters["extra_first_ms"] = (first[1] - first[0]) / runs;
    state.counters["extra_next_ms"] = (next[1] - next[0]) / runs;
}

void Arguments(benchmark::internal::Benchmark* bench) {
    for (int container = 0; container < 4; ++container)
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}})
            for (const int gapMs : {0, 100}) bench->Args({container, width, height, gapMs});
}

}  // namespace

BENCHMARK(BM_MovieOpen)->Apply(Arguments)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--program") == 0)
        return Program(argv[2], std::strcmp(argv[3], "1") == 0, std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
