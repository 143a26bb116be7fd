// The wall time of a movie's open (the picture's and the sound's readers,
// the first picture made), with the movie checker beside the open without
// it (the judge of indexes alone, as before the checker) in the same run:
// MP4 (H.264, AAC), Matroska, AVI (MPEG-4 part 2) and Ogg (Theora,
// Vorbis) of 640 x 480 to 3840 x 2160, one second of 25 pictures with
// sound. "checker" 0: none; 1: the checker waiting, started when the last
// open ended (as in a program, where it is started when a movie's stream
// is made and after each open); 2: none waiting, one started at the open.
// "pause" 1: each open comes 0.3 s after the last (untimed), time enough
// for a waiting checker to be loaded, as between a program's movies; 0:
// one open after another, the waiting checker maybe still loading. Run
// pinned, for example:
//   taskset -c 2,3 ./movie_open_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "dshow/movie_check.h"
#include "dshow/movie_player.h"
#include "movie_writer.h"
#include "platform/backend.h"
#include "platform/movie_checker.h"

namespace {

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

void BM_MovieOpen(benchmark::State& state) {
    const int container = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1)), height = static_cast<int>(state.range(2));
    const int checker = static_cast<int>(state.range(3));
    const bool pause = state.range(4) != 0;
    const std::string& path = MoviePath(container, width, height);
    PlatformSelectBackend(PlatformBackend::Headless);
    if (checker == 0) PlatformSetMovieChecker("");
    if (checker == 1) PrepareMovieChecker();
    for (auto _ : state) {
        if (pause || checker == 2) {
            state.PauseTiming();
            if (checker == 2) PlatformResetMovieChecker();  // ends the one waiting
            if (pause) ::usleep(300'000);
            state.ResumeTiming();
        }
        if (!MoviePlayer::Open(path, true)) std::abort();
    }
    PlatformResetMovieChecker();
}

void Arguments(benchmark::internal::Benchmark* bench) {
    for (int container = 0; container < 4; ++container)
        for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1920, 1080}, std::pair{3840, 2160}})
            for (int pause = 0; pause < 2; ++pause)
                for (int checker = 0; checker < 3; ++checker) bench->Args({container, width, height, checker, pause});
}

}  // namespace

BENCHMARK(BM_MovieOpen)->Apply(Arguments)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
