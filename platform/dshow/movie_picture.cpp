#include "dshow/movie_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// One channel of a surface's pixel format: each 8-bit value already placed
// in the channel's bits, so a pixel is three look-ups.
struct ChannelTable {
    DWORD value[256] = {};
    explicit ChannelTable(DWORD mask) {
        if (mask == 0) return;
        const int shift = std::countr_zero(mask), bits = std::popcount(mask);
        for (DWORD v = 0; v < 256; ++v) value[v] = (bits >= 8 ? v << (bits - 8) : v >> (8 - bits)) << shift;
    }
};

template <int Bytes>
void PlainRows(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch, int columns,
               int rows, const SurfacePixelLayout& layout) {
    const ChannelTable red(layout.red), green(layout.green), blue(layout.blue);
    for (int y = 0; y < rows; ++y, from += fromPitch, to += toPitch) {
        const std::uint8_t* in = from;
        std::uint8_t* out = to;
        for (int x = 0; x < columns; ++x, in += 4, out += Bytes) {
            const DWORD pixel = blue.value[in[0]] | green.value[in[1]] | red.value[in[2]] | layout.alpha;
            for (int b = 0; b < Bytes; ++b) out[b] = static_cast<std::uint8_t>(pixel >> (8 * b));
        }
    }
}

// The fast loops: plain shifts the compiler turns into vector code.
void Rows8888(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch, int columns,
              int rows, DWORD alpha) {
    for (int y = 0; y < rows; ++y, from += fromPitch, to += toPitch) {
        for (int x = 0; x < columns; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, from + 4 * x, 4);
            pixel = (pixel & 0x00FFFFFFu) | alpha;
            std::memcpy(to + 4 * x, &pixel, 4);
        }
    }
}

template <int RedShift, int GreenBits>
void Rows16(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch, int columns,
            int rows, DWORD alpha) {
    for (int y = 0; y < rows; ++y, from += fromPitch, to += toPitch) {
        for (int x = 0; x < columns; ++x) {
            const std::uint8_t* in = from + 4 * x;
            const std::uint16_t pixel = static_cast<std::uint16_t>(
                (in[0] >> 3) | ((in[1] >> (8 - GreenBits)) << 5) | ((in[2] >> 3) << RedShift) | alpha);
            std::memcpy(to + 2 * x, &pixel, 2);
        }
    }
}

void Rows888(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch, int columns,
             int rows) {
    for (int y = 0; y < rows; ++y, from += fromPitch, to += toPitch)
        for (int x = 0; x < columns; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
}

// Rows of a picture converted at a time: a multiple of every format's
// chroma rows, and a band of a 4096-pixel row still fits a core's cache.
constexpr int kBandRows = 16;

// Where row `y` of a picture's plane starts: the chroma planes of a YUV
// format have fewer rows, and a palette is no plane of rows.
const std::uint8_t* PlaneRow(const AVFrame* picture, const AVPixFmtDescriptor* pixels, int plane, int y) {
    if (picture->data[plane] == nullptr) return nullptr;
    bool hasRows = false;
    int shift = 0;
    for (int c = 0; c < pixels->nb_components; ++c) {
        if (pixels->comp[c].plane != plane) continue;
        hasRows = true;
        const bool chroma = (c == 1 || c == 2) && pixels->nb_components >= 3 && !(pixels->flags & AV_PIX_FMT_FLAG_RGB);
        if (chroma) shift = pixels->log2_chroma_h;
    }
    if (!hasRows) return picture->data[plane];
    return picture->data[plane] + static_cast<std::ptrdiff_t>(y >> shift) * picture->linesize[plane];
}

bool Is(const SurfacePixelLayout& layout, int bytes, DWORD red, DWORD green, DWORD blue) {
    return layout.bytes == bytes && layout.red == red && layout.green == green && layout.blue == blue;
}

// x:8:8:8 in B, G, R order, an alpha mask (if any) in the fourth byte alone.
bool IsX888(const SurfacePixelLayout& layout) {
    return Is(layout, 4, 0xFF0000, 0xFF00, 0xFF) && (layout.alpha & 0xFFFFFF) == 0;
}

}  // namespace

void PackBgraRowsPlain(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch,
                       int columns, int rows, const SurfacePixelLayout& layout) {
    switch (layout.bytes) {
        case 2: PlainRows<2>(from, fromPitch, to, toPitch, columns, rows, layout); break;
        case 3: PlainRows<3>(from, fromPitch, to, toPitch, columns, rows, layout); break;
        default: PlainRows<4>(from, fromPitch, to, toPitch, columns, rows, layout); break;
    }
}

void PackBgraRows(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to, std::ptrdiff_t toPitch,
                  int columns, int rows, const SurfacePixelLayout& layout) {
    // An alpha mask over a colour's bits would be a format no fast loop
    // knows; the alpha bits of the fast ones lie apart from the colours.
    if (IsX888(layout))
        return Rows8888(from, fromPitch, to, toPitch, columns, rows, layout.alpha);
    if (Is(layout, 2, 0xF800, 0x07E0, 0x001F) && layout.alpha == 0)
        return Rows16<11, 6>(from, fromPitch, to, toPitch, columns, rows, 0);
    if (Is(layout, 2, 0x7C00, 0x03E0, 0x001F) && (layout.alpha & ~DWORD{0x8000}) == 0)
        return Rows16<10, 5>(from, fromPitch, to, toPitch, columns, rows, layout.alpha);
    if (Is(layout, 3, 0xFF0000, 0xFF00, 0xFF) && layout.alpha == 0)
        return Rows888(from, fromPitch, to, toPitch, columns, rows);
    PackBgraRowsPlain(from, fromPitch, to, toPitch, columns, rows, layout);
}

MoviePictureWriter::~MoviePictureWriter() { sws_freeContext(scaler_); }

bool MoviePictureWriter::Prepare(const AVFrame* picture) {
    // The size is the stream's; a picture of another size is scaled to it.
    scaler_ = sws_getCachedContext(scaler_, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                   width_, height_, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    return scaler_ != nullptr;
}

bool MoviePictureWriter::Write(const AVFrame* picture, D_IDirectDrawSurface7* surface, const RECT* rect) {
    if (!Prepare(picture)) return false;
    D_DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(surface->Lock(nullptr, &desc, D_DDLOCK_WAIT | D_DDLOCK_WRITEONLY, nullptr))) return false;
    RECT area = rect == nullptr ? RECT{0, 0, static_cast<LONG>(desc.dwWidth), static_cast<LONG>(desc.dwHeight)} : *rect;
    // The picture is put at the area's corner and cut to it and to the surface.
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, static_cast<LONG>(desc.dwWidth));
    area.bottom = std::min<LONG>(area.bottom, static_cast<LONG>(desc.dwHeight));
    int columns = std::max(0, std::min<int>(width_, area.right - area.left));
    int rows = std::max(0, std::min<int>(height_, area.bottom - area.top));
    const D_DDPIXELFORMAT& format = desc.ddpfPixelFormat;
    const SurfacePixelLayout layout{static_cast<int>(format.dwRGBBitCount + 7) / 8, format.dwRBitMask,
                                    format.dwGBitMask, format.dwBBitMask,
                                    (format.dwFlags & D_DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0};
    if ((format.dwFlags & D_DDPF_RGB) == 0 || layout.bytes < 2 || layout.bytes > 4) columns = rows = 0;
    std::uint8_t* to = static_cast<std::uint8_t*>(desc.lpSurface) + static_cast<std::ptrdiff_t>(area.top) * desc.lPitch +
                       static_cast<std::ptrdiff_t>(area.left) * layout.bytes;
    const bool written = picture->width == width_ && picture->height == height_
                             ? WriteBands(picture, to, desc.lPitch, columns, rows, layout)
                             : WriteWhole(picture, to, desc.lPitch, columns, rows, layout);
    surface->Unlock(nullptr);
    // A scaler left in the middle of a picture is not used again.
    if (!written) {
        sws_freeContext(scaler_);
        scaler_ = nullptr;
    }
    return written;
}

bool MoviePictureWriter::WriteWhole(const AVFrame* picture, std::uint8_t* to, std::ptrdiff_t pitch, int columns,
                                    int rows, const SurfacePixelLayout& layout) {
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    bgra_.resize(rowBytes * height_ + kMovieScalerSlack);
    std::uint8_t* planes[4] = {bgra_.data(), nullptr, nullptr, nullptr};
    const int pitches[4] = {width_ * 4, 0, 0, 0};
    if (sws_scale(scaler_, picture->data, picture->linesize, 0, picture->height, planes, pitches) != height_)
        return false;
    PackBgraRows(bgra_.data(), rowBytes, to, pitch, columns, rows, layout);
    return true;
}

bool MoviePictureWriter::WriteBands(const AVFrame* picture, std::uint8_t* to, std::ptrdiff_t pitch, int columns,
                                    int rows, const SurfacePixelLayout& layout) {
    const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    if (pixels == nullptr) return false;
    // Room for two bands: the scaler hands out as many rows as it was given
    // (at the same size), and the slack for its overrun.
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    bgra_.resize(rowBytes * 2 * kBandRows + kMovieScalerSlack);
    const int pitches[4] = {width_ * 4, 0, 0, 0};
    // Into a surface of x:8:8:8 pixels whose rows are the picture's, written
    // whole, the scaler writes straight: its B, G, R bytes are the surface's,
    // and only the fourth byte is then set as the format has it, while the
    // band is still in the cache. Its overrun past a row's end lands in the
    // next row, written after it (a row holds the whole slack); the last band
    // goes through the buffer, so no overrun passes the picture's end.
    const bool straight = IsX888(layout) && columns == width_ && rows == height_ &&
                          pitch == static_cast<std::ptrdiff_t>(rowBytes) && rowBytes >= kMovieScalerSlack;
    int made = 0;  // rows the scaler has handed out
    for (int y = 0; y < height_; y += kBandRows) {
        const int band = std::min(kBandRows, height_ - y);
        const std::uint8_t* from[4] = {};
        for (int plane = 0; plane < 4; ++plane) from[plane] = PlaneRow(picture, pixels, plane, y);
        if (straight && y + band < height_) {
            std::uint8_t* const planes[4] = {to, nullptr, nullptr, nullptr};
            const int out = sws_scale(scaler_, from, picture->linesize, y, band, planes, pitches);
            if (out < 0 || out > band || made + out >= height_) return false;
            std::uint8_t* const written = to + static_cast<std::ptrdiff_t>(made) * pitch;
            Rows8888(written, rowBytes, written, pitch, columns, out, layout.alpha);
            made += out;
            continue;
        }
        // The scaler writes its output row r at r rows past the pointer it
        // is given: the buffer's first row stands for the next row it makes.
        std::uint8_t* const planes[4] = {
            reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(bgra_.data()) -
                                            static_cast<std::uintptr_t>(made) * rowBytes),
            nullptr, nullptr, nullptr};
        const int out = sws_scale(scaler_, from, picture->linesize, y, band, planes, pitches);
        if (out < 0 || out > 2 * kBandRows) return false;
        if (made < rows)
            PackBgraRows(bgra_.data(), rowBytes, to + static_cast<std::ptrdiff_t>(made) * pitch, pitch, columns,
                         std::min(out, rows - made), layout);
        made += out;
    }
    return made == height_;
}
