// What a movie's pictures cost a program that plays it, start to end,
// beside two peers on the same file, each run as a process of its own and
// timed by its whole processor time (every thread, user and system, its
// start, probe and end included):
//  - the framework: started headless on a road (software-only, DirectDraw,
//    or Direct3D as the stand-in offers it) at 640 x 480 in 16 or 32 bits,
//    the movie loaded as a graphic and played with its sound, drawn over
//    the whole screen and presented every 16 ms of the virtual clock until
//    it ends, then released and the framework ended;
//  - the library's command line decoding it on one thread, its pictures
//    into B, G, R, A rows and its sound into 16-bit samples:
//      ffmpeg -threads 1 -i FILE -pix_fmt bgra -f null -
//  - a plain SDL2 program on the same libraries (support/sdl2_movie_program.h):
//    decode, convert into a texture of the window's format, draw it over a
//    640 x 480 window and present every 16 ms of its own clock, queue the
//    sound; under SDL's dummy video and audio drivers, whose window is of
//    32 bits (the same program stands beside both of the framework's depths).
// The three run one after the other in each iteration; the iteration's time
// is the framework's, "vs_ffmpeg" and "vs_sdl2" the framework's over each
// peer's, summed over the iterations, and "start_end" the share of the
// framework's time that a process pays that starts it on the road and ends
// it, playing nothing. The movies are camera-like
// (support/camera_movie.h): H.264 with AAC, 4 s, at 640 x 480, 1280 x 720,
// 1920 x 1080 and 3840 x 2160, written once into the temporary folder.
// The command line must be installed (Debian's ffmpeg package). Run, from
// the build folder (--benchmark_filter=3840x2160 and the like for a part):
//   ./movie_road_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw/graph_record.h"
#include "graphics/movie/movie.h"
#include "graphics/movie/movie_record.h"
#include "core/framework_lock.h"
#include "kelvo/api.h"
#include "platform/kernel.h"
#include "support/camera_movie.h"
#include "support/headless_framework.h"
#include "support/sdl2_movie_program.h"

extern char** environ;

namespace {

constexpr int kPictures = 100;
constexpr DWORD kFrameMs = 16;

enum Road { kSoftwareOnly, kDirectDraw, kDirect3D };
const char* const kRoadNames[] = {"software", "directdraw", "direct3d"};

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

// The processor time of a child running `args` (its standard output
// dropped), or a negative value when it could not be run or failed.
double ChildSeconds(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<char*> argv, envp;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    for (const std::string& e : extraEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// The child's part: the program that plays the movie through the
// framework (none for an empty path). 0 when it played.
int PlayThroughFramework(const char* path, Road road, int depth) {
    const HeadlessFramework started("movie_road_bench", road == kSoftwareOnly, road == kDirect3D, depth);
    if (*path == '\0') return 0;
    const int graph = ApiLoadImageToGraph(path, 0);
    if (graph < 0) return 1;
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
        Sleep(kFrameMs);  // the virtual clock moves on at once
    }
    ApiReleaseGraph(graph, 0);
    return 0;
}

void BM_MovieAsAProgramPaysIt(benchmark::State& state, int width, int height, Road road, int depth) {
    const std::string path = camera_movie::Path(width, height, kPictures);
    const std::string self = "/proc/self/exe", bits = std::to_string(depth);
    double framework = 0, commandLine = 0, sdl2 = 0, startEnd = 0;
    for (auto _ : state) {
        const double line = ChildSeconds({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", path,
                                          "-pix_fmt", "bgra", "-f", "null", "-"});
        const double peer = ChildSeconds({self, "--sdl2", path}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        const double ours = ChildSeconds({self, "--framework", path, std::to_string(road), bits});
        const double idle = ChildSeconds({self, "--framework", "", std::to_string(road), bits});
        if (line < 0 || peer < 0 || ours < 0 || idle < 0) {
            state.SkipWithError(line < 0 ? "ffmpeg could not be run on the movie"
                                         : peer < 0 ? "the SDL2 program did not play the movie"
                                                    : "the framework did not play the movie");
            break;
        }
        state.SetIterationTime(ours);
        framework += ours;
        commandLine += line;
        sdl2 += peer;
        startEnd += idle;
    }
    const double played = static_cast<double>(state.iterations()) * kPictures;
    if (played > 0 && commandLine > 0 && sdl2 > 0) {
        state.counters["framework_ms"] = framework * 1e3 / played;
        state.counters["ffmpeg_ms"] = commandLine * 1e3 / played;
        state.counters["sdl2_ms"] = sdl2 * 1e3 / played;
        state.counters["vs_ffmpeg"] = framework / commandLine;
        state.counters["vs_sdl2"] = framework / sdl2;
        state.counters["start_end"] = startEnd / framework;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The children: one play of the movie, by the framework or by SDL2.
    if (argc == 5 && std::strcmp(argv[1], "--framework") == 0)
        return PlayThroughFramework(argv[2], static_cast<Road>(std::atoi(argv[3])), std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--sdl2") == 0) return sdl2_movie_program::Play(argv[2]) ? 0 : 1;

    benchmark::Initialize(&argc, argv);
    const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}, {3840, 2160}};
    for (const auto& size : sizes)
        for (const Road road : {kSoftwareOnly, kDirectDraw, kDirect3D})
            for (const int depth : {16, 32}) {
                const std::string name = "Movie/" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "/" +
                                         kRoadNames[road] + "/" + std::to_string(depth) + "bit";
                benchmark::RegisterBenchmark(name.c_str(), BM_MovieAsAProgramPaysIt, size[0], size[1], road, depth)
                    ->UseManualTime()
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
