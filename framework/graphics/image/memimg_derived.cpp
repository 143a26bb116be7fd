// The two buffers derived from a software image's pixels: the run table the
// renderer's transparent loops walk, and the alpha-premultiplied copy.

#include "graphics/image/memimg.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::uint32_t Load(const std::uint8_t* p, int bytes) {
    switch (bytes) {
        case 1: return p[0];
        case 2: return static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        default:
            return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
}

void Store32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// The run type of one pixel. Alpha images go by their alpha byte alone;
// others by comparing the pixel (zero-extended) or palette index with the
// transparent colour.
std::uint8_t RunType(const MEMIMG& image, const std::uint8_t* pixel, int bytes) {
    if (image.alphaChannel) {
        std::uint8_t alpha = image.kind == kMemImgKind565 ? pixel[2] : pixel[3];
        if (alpha == 0) return kRunTransparent;
        return alpha == 255 ? kRunOpaque : kRunTranslucent;
    }
    return Load(pixel, bytes) == image.transparentColor ? kRunTransparent : kRunOpaque;
}

// Up to 64 pixels sorted into bit masks, bit i for pixel i: transparent, and
// opaque. A pixel in neither is translucent.
struct PixelClasses {
    std::uint64_t clear, solid;
};

// How a row's pixels are told apart, worked out once for the image.
struct Classifier {
    const MEMIMG* image;
    int bytes;
    bool alpha;
    int alphaShift;     // of the alpha byte in a 4-byte pixel
    bool keyReachable;  // the transparent colour fits in a pixel
};

#if defined(__SSE2__)
// One bit a pixel for 16 pixels from four vectors of 32-bit lane results
// (all ones or zero), or two of 16-bit ones, or one of 8-bit ones.
inline std::uint32_t Bits32(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
}
inline __m128i LoadAt(const std::uint8_t* p, int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i); }

// Sorts 16 pixels at p.
void ClassifySixteen(const Classifier& c, const std::uint8_t* p, std::uint32_t* clear, std::uint32_t* solid) {
    if (c.alpha) {
        const __m128i low = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
        __m128i a[4];
        for (int i = 0; i < 4; ++i) a[i] = _mm_and_si128(_mm_srl_epi32(LoadAt(p, i), _mm_cvtsi32_si128(c.alphaShift)), low);
        *clear = Bits32(_mm_cmpeq_epi32(a[0], zero), _mm_cmpeq_epi32(a[1], zero), _mm_cmpeq_epi32(a[2], zero),
                        _mm_cmpeq_epi32(a[3], zero));
        *solid = Bits32(_mm_cmpeq_epi32(a[0], low), _mm_cmpeq_epi32(a[1], low), _mm_cmpeq_epi32(a[2], low),
                        _mm_cmpeq_epi32(a[3], low));
        return;
    }
    std::uint32_t keyed = 0;
    if (c.keyReachable) {
        const std::uint32_t key = c.image->transparentColor;
        if (c.bytes == 1) {
            keyed = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(LoadAt(p, 0), _mm_set1_epi8(static_cast<char>(key)))));
        } else if (c.bytes == 2) {
            const __m128i k = _mm_set1_epi16(static_cast<short>(key));
            keyed = static_cast<std::uint32_t>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(LoadAt(p, 0), k), _mm_cmpeq_epi16(LoadAt(p, 1), k))));
        } else {
            const __m128i k = _mm_set1_epi32(static_cast<int>(key));
            keyed = Bits32(_mm_cmpeq_epi32(LoadAt(p, 0), k), _mm_cmpeq_epi32(LoadAt(p, 1), k),
                           _mm_cmpeq_epi32(LoadAt(p, 2), k), _mm_cmpeq_epi32(LoadAt(p, 3), k));
        }
    }
    *clear = keyed;
    *solid = ~keyed & 0xFFFF;
}
#endif

// Sorts n (1 to 64) pixels from p.
PixelClasses Classify(const Classifier& c, const std::uint8_t* p, int n) {
    PixelClasses out{0, 0};
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        std::uint32_t clear, solid;
        ClassifySixteen(c, p + static_cast<std::ptrdiff_t>(i) * c.bytes, &clear, &solid);
        out.clear |= static_cast<std::uint64_t>(clear) << i;
        out.solid |= static_cast<std::uint64_t>(solid) << i;
    }
#endif
    for (; i < n; ++i) {
        const std::uint8_t type = RunType(*c.image, p + static_cast<std::ptrdiff_t>(i) * c.bytes, c.bytes);
        if (type == kRunTransparent) out.clear |= std::uint64_t{1} << i;
        if (type == kRunOpaque) out.solid |= std::uint64_t{1} << i;
    }
    return out;
}

// Collects a row's stretches of one type and writes them as runs of at most
// 64 pixels.
struct RunWriter {
    std::uint8_t* out;
    std::uint8_t type = kRunEndOfRow;
    int length = 0;

    void Add(std::uint8_t t, int n) {
        if (t != type) {
            Flush();
            type = t;
        }
        length += n;
    }
    void Flush() {
        for (; length > kRunMaxLength; length -= kRunMaxLength) *out++ = static_cast<std::uint8_t>(type | (kRunMaxLength - 1));
        if (length > 0) *out++ = static_cast<std::uint8_t>(type | (length - 1));
        length = 0;
    }
};

}  // namespace

// Sorts the pixels 64 at a time into bit masks (16 to a vector compare) and
// takes each stretch of one type from the masks whole, so that a row of one
// type costs little more than reading it.
void BuildMemImgRunTable(MEMIMG* image) {
    if (image == nullptr || image->runTable == nullptr || image->pixels == nullptr || image->colorFormat == nullptr) {
        return;
    }
    const int bytes = image->colorFormat->bytesPerPixel;
    const bool alpha = image->alphaChannel != 0 && bytes == 4;
    const std::uint64_t widest = bytes >= 4 ? 0xFFFFFFFFull : (std::uint64_t{1} << (8 * bytes)) - 1;
    const Classifier c{image, bytes, alpha, image->kind == kMemImgKind565 ? 16 : 24, image->transparentColor <= widest};
    RunWriter writer{image->runTable};
    for (int row = 0; row < image->height; ++row) {
        const std::uint8_t* line = image->pixels + static_cast<std::ptrdiff_t>(row) * image->pitch;
        for (int x = 0; x < image->width; x += 64) {
            const int n = std::min(64, image->width - x);
            const PixelClasses k = Classify(c, line + static_cast<std::ptrdiff_t>(x) * bytes, n);
            for (int at = 0; at < n;) {
                const std::uint64_t clear = k.clear >> at, solid = k.solid >> at;
                std::uint8_t type = kRunTranslucent;
                std::uint64_t same = ~(clear | solid);
                if (clear & 1) {
                    type = kRunTransparent;
                    same = clear;
                } else if (solid & 1) {
                    type = kRunOpaque;
                    same = solid;
                }
                const int length = std::min(std::countr_one(same), n - at);
                writer.Add(type, length);
                at += length;
            }
        }
        writer.Flush();
        *writer.out++ = kRunEndOfRow;
        writer.type = kRunEndOfRow;
    }
}

bool MemImgRunTableReady(const MEMIMG* image) {
    return image != nullptr && image->runTable != nullptr && image->runTableValid == 1;
}

void BuildMemImgPremultiplied(MEMIMG* image) {
    if (image == nullptr || image->premultiplied == nullptr || image->pixels == nullptr || !image->alphaChannel) {
        return;
    }
    for (int row = 0; row < image->height; ++row) {
        const std::uint8_t* src = image->pixels + static_cast<std::ptrdiff_t>(row) * image->pitch;
        std::uint8_t* dest = image->premultiplied + static_cast<std::ptrdiff_t>(row) * image->pitch;
        for (int x = 0; x < image->width; ++x, src += 4, dest += 4) {
            std::uint32_t p = Load(src, 4);
            std::uint32_t a = (p >> (image->kind == kMemImgKind565 ? 16 : 24)) & 0xFF;
            std::uint32_t out;
            if (image->kind == kMemImgKind565) {
                std::uint32_t c = p & 0xFFFF;
                std::uint32_t rgb = (((c & 0xF800) * a & 0xF80000) | ((c & 0x07E0) * a & 0x7E000) |
                                     ((c & 0x001F) * a & 0x1F00)) >>
                                    8;
                out = rgb | (a << 16) | (p & 0xFF000000u);
            } else {
                std::uint32_t b = (p & 0xFF) * a >> 8;
                std::uint32_t g = ((p >> 8) & 0xFF) * a >> 8;
                std::uint32_t r = ((p >> 16) & 0xFF) * a >> 8;
                out = b | (g << 8) | (r << 16) | (a << 24);
            }
            Store32(dest, out);
        }
    }
}
