// A decoded picture written into a DirectDraw surface: scaled to the movie's
// size into B, G, R, x pixels by the library's scaler, then packed into the
// surface's pixel format at an area's corner, cut to the area and the
// surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ddraw.h"

struct AVFrame;
struct SwsContext;

// The scaler's vector loops write whole groups of pixels, up to a group past
// the end of a row; converted rows are followed by this much slack so that
// the last row's overrun never reaches the heap.
inline constexpr std::size_t kMovieScalerSlack = 256;

// One surface format's channels: masks as the surface's pixel format gives
// them; `bytes` 2, 3 or 4.
struct SurfacePixelLayout {
    int bytes;
    DWORD red, green, blue, alpha;
};

// Rows of B, G, R, x pixels into surface pixels: each channel's 8 bits cut
// to its mask's width and moved into it, the alpha mask's bits all set. The
// common layouts take fast loops that give the same bytes as the plain one.
void PackBgraRows(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch,
                  int columns, int rows, const SurfacePixelLayout& layout);
// The plain loop, for every layout: three table look-ups a pixel.
void PackBgraRowsPlain(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch,
                       int columns, int rows, const SurfacePixelLayout& layout);

class MoviePictureWriter {
public:
    MoviePictureWriter() = default;
    ~MoviePictureWriter();
    MoviePictureWriter(const MoviePictureWriter&) = delete;
    MoviePictureWriter& operator=(const MoviePictureWriter&) = delete;

    // The movie's size, which every picture is scaled to.
    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Whether pictures like this one can be converted.
    bool Prepare(const AVFrame* picture);
    // Writes the picture into the surface, in `rect` (the whole surface when
    // null). False when it could not be converted or the surface not locked.
    bool Write(const AVFrame* picture, D_IDirectDrawSurface7* surface, const RECT* rect);

private:
    // A picture of the movie's size is converted in bands of rows, each
    // packed into the surface while it is still in the cache; one of another
    // size is scaled whole first.
    bool WriteBands(const AVFrame* picture, std::uint8_t* to, std::ptrdiff_t pitch, int columns, int rows,
                    const SurfacePixelLayout& layout);
    bool WriteWhole(const AVFrame* picture, std::uint8_t* to, std::ptrdiff_t pitch, int columns, int rows,
                    const SurfacePixelLayout& layout);

    int width_ = 0, height_ = 0;
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> bgra_;  // a band's or a whole picture's rows x 4 bytes, then the scaler's slack
};
