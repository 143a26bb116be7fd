// What the run table of a 1920 x 1080 software image costs to build (done on
// every whole write of it, a movie's every frame), beside memcpy of the same
// pixels: the limit of anything that reads them all once. Three pictures: a
// camera's (few transparent pixels, scattered), a sprite sheet's (long runs
// of each), and a picture with alpha (runs of all three types). Compare the
// bytes per second of each build with memcpy's in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/image/memimg.h"

namespace {

constexpr int kW = 1920, kH = 1080;

enum Picture { kCamera, kSprites, kAlpha };

struct Image {
    MEMIMG m{};
    explicit Image(Picture picture) {
        const bool alpha = picture == kAlpha;
        InitMemImg(&m, kW, kH, -1, 0, alpha ? kMemImgKind888 : kMemImgKind565, 0, alpha ? 1 : 0, 1);
        std::mt19937 random(5);
        const int bytes = m.colorFormat->bytesPerPixel;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint32_t v = random() | 1;
                if (picture == kCamera && random() % 500 == 0) v = 0;
                if (picture == kSprites && (x / 37 + y / 19) % 3 == 0) v = 0;
                if (alpha) v = (v & 0xFFFFFF) | ((x / 23 + y) % 3 == 0 ? 0u : (x / 23 + y) % 3 == 1 ? 0xFF000000u : 0x80000000u);
                std::memcpy(m.pixels + y * m.pitch + x * bytes, &v, static_cast<std::size_t>(bytes));
            }
    }
    ~Image() { ReleaseMemImg(&m); }
    std::size_t Bytes() const { return static_cast<std::size_t>(m.pitch) * kH; }
};

void BM_BuildRunTable(benchmark::State& state) {
    Image image(static_cast<Picture>(state.range(0)));
    for (auto _ : state) {
        BuildMemImgRunTable(&image.m);
        benchmark::DoNotOptimize(image.m.runTable);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.Bytes()));
}

void BM_MemcpyLimit(benchmark::State& state) {
    Image image(static_cast<Picture>(state.range(0)));
    std::vector<std::uint8_t> out(image.Bytes());
    for (auto _ : state) {
        std::memcpy(out.data(), image.m.pixels, out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.Bytes()));
}

}  // namespace

BENCHMARK(BM_BuildRunTable)->Arg(kCamera)->Arg(kSprites)->Arg(kAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyLimit)->Arg(kCamera)->Arg(kSprites)->Arg(kAlpha)->Unit(benchmark::kMicrosecond);
