// A decoded picture written into a surface: whichever way the writer goes
// (the scaler straight into the surface, bands through a buffer, the fast
// packing loops, a picture of another size scaled whole), the surface holds
// the bytes of the plain way, the picture scaled whole into B, G, R, A rows
// and packed by the plain loop at the area's corner, and every byte outside
// the area keeps its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "ddraw_fixture.h"
#include "dshow/movie_picture.h"

namespace {

AVFrame* RandomPicture(AVPixelFormat format, int width, int height, std::mt19937* random) {
    AVFrame* picture = av_frame_alloc();
    picture->format = format;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0) return nullptr;
    for (AVBufferRef* buffer : picture->buf)
        if (buffer != nullptr)
            for (std::size_t i = 0; i < buffer->size; ++i) buffer->data[i] = static_cast<std::uint8_t>((*random)());
    return picture;
}

// The plain way: scaled whole to the movie's size, packed by the plain loop
// into `surface` (rows of `pitch` bytes) in `area`, cut to the surface.
void WritePlainly(const AVFrame* picture, int width, int height, const SurfacePixelLayout& layout,
                  std::vector<std::uint8_t>* surface, int pitch, int surfaceWidth, int surfaceHeight, RECT area) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4 + kMovieScalerSlack);
    SwsContext* scaler = sws_getCachedContext(nullptr, picture->width, picture->height,
                                              static_cast<AVPixelFormat>(picture->format), width, height,
                                              AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    std::uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int pitches[4] = {width * 4, 0, 0, 0};
    ASSERT_EQ(sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, pitches), height);
    sws_freeContext(scaler);
    area.right = std::min<LONG>(area.right, surfaceWidth);
    area.bottom = std::min<LONG>(area.bottom, surfaceHeight);
    const int columns = std::min<int>(width, area.right - area.left), rows = std::min<int>(height, area.bottom - area.top);
    if (columns <= 0 || rows <= 0) return;
    PackBgraRowsPlain(bgra.data(), static_cast<std::size_t>(width) * 4,
                      surface->data() + static_cast<std::ptrdiff_t>(area.top) * pitch + area.left * layout.bytes, pitch,
                      columns, rows, layout);
}

class MoviePictureTest : public DirectDrawFixture {
protected:
    D_IDirectDrawSurface7* Surface(int width, int height, const SurfacePixelLayout& layout) {
        D_DDSURFACEDESC2 desc = MaskedSurfaceDesc(width, height, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY,
                                                  layout.bytes * 8, layout.red, layout.green, layout.blue, layout.alpha);
        D_IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), D_DD_OK);
        return surface;
    }
    // The surface's rows, `pitch` bytes each.
    static std::vector<std::uint8_t> Bytes(D_IDirectDrawSurface7* surface, int* pitch, std::uint8_t fill = 0,
                                           bool filling = false) {
        D_DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface->Lock(nullptr, &desc, D_DDLOCK_WAIT, nullptr), D_DD_OK);
        *pitch = desc.lPitch;
        auto* pixels = static_cast<std::uint8_t*>(desc.lpSurface);
        const std::size_t size = static_cast<std::size_t>(desc.lPitch) * desc.dwHeight;
        if (filling) std::fill(pixels, pixels + size, fill);
        std::vector<std::uint8_t> bytes(pixels, pixels + size);
        surface->Unlock(nullptr);
        return bytes;
    }
};

TEST_F(MoviePictureTest, EveryWayOfWritingGivesThePlainWaysBytes) {
    av_log_set_level(AV_LOG_QUIET);
    const SurfacePixelLayout layouts[] = {
        {4, 0xFF0000, 0xFF00, 0xFF, 0},           {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {4, 0xFF, 0xFF00, 0xFF0000, 0},           {2, 0xF800, 0x07E0, 0x001F, 0},
        {2, 0x7C00, 0x03E0, 0x001F, 0x8000},      {3, 0xFF0000, 0xFF00, 0xFF, 0},
        {2, 0x0F00, 0x00F0, 0x000F, 0xF000},
    };
    struct Case {
        AVPixelFormat format;
        int pictureWidth, pictureHeight;  // the decoded picture
        int width, height;                // the movie's
        int surfaceWidth, surfaceHeight;
        RECT area;
        int pitchPadding;
    };
    const Case cases[] = {
        // Straight into the surface, with a short last band and a last band of one row.
        {AV_PIX_FMT_YUV420P, 64, 50, 64, 50, 64, 50, {0, 0, 64, 50}, 0},
        {AV_PIX_FMT_YUV420P, 200, 33, 200, 33, 200, 33, {0, 0, 200, 33}, 0},
        {AV_PIX_FMT_YUVA420P, 96, 48, 96, 48, 96, 48, {0, 0, 96, 48}, 0},
        {AV_PIX_FMT_NV12, 130, 40, 130, 40, 130, 40, {0, 0, 130, 40}, 0},
        {AV_PIX_FMT_YUV444P, 66, 35, 66, 35, 66, 35, {0, 0, 66, 35}, 0},
        {AV_PIX_FMT_RGB24, 70, 20, 70, 20, 70, 20, {0, 0, 70, 20}, 0},
        // Lower in a taller surface: the rows below the picture keep theirs.
        {AV_PIX_FMT_YUV420P, 200, 40, 200, 40, 200, 60, {0, 9, 200, 60}, 0},
        // Rows too short for the scaler's overrun, padded rows, an area cut
        // or set in, and a picture of another size than the movie's.
        {AV_PIX_FMT_YUV420P, 30, 20, 30, 20, 30, 20, {0, 0, 30, 20}, 0},
        {AV_PIX_FMT_YUV420P, 64, 50, 64, 50, 64, 50, {0, 0, 64, 50}, 8},
        {AV_PIX_FMT_YUV420P, 80, 40, 80, 40, 100, 50, {7, 5, 100, 50}, 0},
        {AV_PIX_FMT_YUV420P, 80, 40, 80, 40, 80, 40, {0, 0, 50, 31}, 0},
        {AV_PIX_FMT_YUV420P, 48, 30, 80, 40, 80, 40, {0, 0, 80, 40}, 0},
    };
    std::mt19937 random(78);
    for (const Case& c : cases) {
        PlatformDisplayKnobsRef().pitchPadding = c.pitchPadding;
        AVFrame* picture = RandomPicture(c.format, c.pictureWidth, c.pictureHeight, &random);
        ASSERT_NE(picture, nullptr);
        for (const SurfacePixelLayout& layout : layouts) {
            SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << " " << c.pictureWidth << "x"
                                            << c.pictureHeight << " into " << c.surfaceWidth << "x"
                                            << c.surfaceHeight << " at " << c.area.left << "," << c.area.top
                                            << ", " << layout.bytes << " bytes, red " << layout.red);
            D_IDirectDrawSurface7* surface = Surface(c.surfaceWidth, c.surfaceHeight, layout);
            ASSERT_NE(surface, nullptr);
            int pitch = 0;
            std::vector<std::uint8_t> expected = Bytes(surface, &pitch, 0x5A, true);
            MoviePictureWriter writer;
            writer.SetSize(c.width, c.height);
            const bool whole = c.area.left == 0 && c.area.top == 0 && c.area.right == c.surfaceWidth &&
                               c.area.bottom == c.surfaceHeight;
            ASSERT_TRUE(writer.Write(picture, surface, whole ? nullptr : &c.area));
            WritePlainly(picture, c.width, c.height, layout, &expected, pitch, c.surfaceWidth, c.surfaceHeight, c.area);
            const std::vector<std::uint8_t> written = Bytes(surface, &pitch);
            std::size_t wrong = 0;
            for (int y = 0; y < c.surfaceHeight; ++y)
                for (int x = 0; x < c.surfaceWidth * layout.bytes; ++x)
                    wrong += written[static_cast<std::size_t>(y) * pitch + x] != expected[static_cast<std::size_t>(y) * pitch + x];
            EXPECT_EQ(wrong, 0u);
            surface->Release();
        }
        av_frame_free(&picture);
    }
    PlatformDisplayKnobsRef().pitchPadding = 0;
}

}  // namespace
