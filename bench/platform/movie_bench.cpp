// What a movie's picture costs through the stream (demuxed and decoded on
// the movie's own thread, then converted and packed into a surface by the
// caller), beside the library's own demux, decode and scale of the same
// file into B, G, R, A rows on one thread (what `ffmpeg -threads 1 -i movie
// -pix_fmt bgra -f null -` spends). The time is the process's processor
// time, every thread's; "per_picture" is a picture's share of it. H.264 of
// 640 x 480 and 1920 x 1080 (a moving pattern, as x264's medium preset
// codes it), into surfaces of 32 and 16 bits. Run pinned, for example:
//   taskset -c 2,3 ./movie_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dshow/movie_player.h"
#include "platform/backend.h"
#include "platform/com.h"
#include "platform/ddraw.h"
#include "support/pattern_movie.h"

namespace {

constexpr int kPictures = 60;

const std::string& MoviePath(int width, int height) { return pattern_movie::Path(width, height, kPictures, false); }

void ReportPictures(benchmark::State& state, std::int64_t pictures) {
    state.counters["per_picture"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The library's own: demux, decode on one thread, scale into B, G, R, A.
void BM_LibraryDecodeAndScale(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::string& path = MoviePath(width, height);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4 + 256);
    std::int64_t pictures = 0;
    for (auto _ : state) {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            std::abort();
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
        decoder->thread_count = 1;
        if (avcodec_open2(decoder, codec, nullptr) < 0) std::abort();
        SwsContext* scaler = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        std::uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
        const int pitches[4] = {width * 4, 0, 0, 0};
        for (bool more = true; more;) {
            more = av_read_frame(format, packet) >= 0;
            if (more && packet->stream_index != index) {
                av_packet_unref(packet);
                continue;
            }
            avcodec_send_packet(decoder, more ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(decoder, frame) == 0) {
                scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                              static_cast<AVPixelFormat>(frame->format), width, height,
                                              AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
                sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
                ++pictures;
            }
        }
        benchmark::DoNotOptimize(bgra.data());
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
    }
    ReportPictures(state, pictures);
}

// Through the stream: every picture asked for at once into a surface of
// the screen's format.
void BM_StreamPictures(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int bits = static_cast<int>(state.range(2));
    const std::string& path = MoviePath(width, height);
    PlatformSelectBackend(PlatformBackend::Headless);
    CoInitialize(nullptr);
    void* object = nullptr;
    if (CoCreateInstance(CLSID_D_DirectDraw7, nullptr, CLSCTX_ALL, IID_D_IDirectDraw7, &object) != S_OK) std::abort();
    auto* dd = static_cast<D_IDirectDraw7*>(object);
    dd->Initialize(nullptr);
    D_DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = D_DDSD_CAPS | D_DDSD_WIDTH | D_DDSD_HEIGHT | D_DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    desc.ddpfPixelFormat.dwFlags = D_DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
    desc.ddpfPixelFormat.dwRBitMask = bits == 32 ? 0xFF0000 : 0xF800;
    desc.ddpfPixelFormat.dwGBitMask = bits == 32 ? 0x00FF00 : 0x07E0;
    desc.ddpfPixelFormat.dwBBitMask = bits == 32 ? 0x0000FF : 0x001F;
    D_IDirectDrawSurface7* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != D_DD_OK) std::abort();
    std::int64_t pictures = 0;
    for (auto _ : state) {
        const std::shared_ptr<MoviePlayer> player = MoviePlayer::Open(path, false);
        if (!player) std::abort();
        while (player->Update(surface, nullptr, false, nullptr) == S_OK) ++pictures;
    }
    ReportPictures(state, pictures);
    surface->Release();
    dd->Release();
    CoUninitialize();
}

}  // namespace

BENCHMARK(BM_LibraryDecodeAndScale)->Args({640, 480})->Args({1920, 1080})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamPictures)
    ->Args({640, 480, 32})
    ->Args({640, 480, 16})
    ->Args({1920, 1080, 32})
    ->Args({1920, 1080, 16})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
