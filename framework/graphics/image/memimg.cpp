// Software images: initialisers, views, release, copies, writes and fills.
#include "graphics/image/memimg.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "core/memory.h"
#include "core/rect.h"
#include "graphics/image/convert_blit.h"

namespace {

// Sizes beyond this are refused rather than risk wrapping arithmetic.
constexpr std::uint64_t kMaxBufferBytes = 0x7FFFFFFF;

// The cast to size_t cannot truncate, because the only caller checks bytes against kMaxBufferBytes
// before it allocates.
void* AllocBuffer(std::uint64_t bytes) { return TrackedAlloc(static_cast<std::size_t>(bytes), "", 0); }

// log2 of the pitch when it equals the smallest power of two not below L
// (the given pitch, or the bytes of a row when the pitch is computed), else -1.
std::int32_t PitchShift(std::uint64_t pitch, std::uint64_t l) {
    // l stays far below 2^63: pitches and rows are 32-bit.
    const std::uint64_t p = std::bit_ceil(l);
    // Example: 32 pixels of 4 bytes make a 128-byte row, the computed pitch is 128 and
    // bit_ceil(128) is 128, giving 7. 50 pixels of 2 bytes make a 100-byte row with a computed
    // pitch of 112; bit_ceil(100) is 128, which is not 112, giving -1.
    return pitch == p ? std::countr_zero(p) : -1;
}

int ScreenDepthSetting() {
    // A depth setting of 0 counts as 16, so screen images then default to 5:6:5.
    return g_ScreenColorInfo.depthSetting == 0 ? 16 : g_ScreenColorInfo.depthSetting;
}

// Clips a copy of the source rectangle to (destX, destY) so that it lies
// inside a source of srcW x srcH and a destination of destW x destH. False
// when nothing is left.
bool ClipCopy(RECT* rect, int* destX, int* destY, std::int64_t srcW, std::int64_t srcH, std::int64_t destW,
              std::int64_t destH) {
    // The work is done in 64-bit so that negative offsets and the sums against widths cannot
    // overflow before the results are narrowed back.
    std::int64_t left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    std::int64_t x = *destX, y = *destY;
    // A source edge left of 0 moves the destination right by the same amount, keeping pixels
    // aligned. Example: left -3 with destX 2 gives left 0 and x 5.
    if (left < 0) {
        x -= left;
        left = 0;
    }
    if (top < 0) {
        y -= top;
        top = 0;
    }
    // The source edges are clipped first, so the destination clip below sees the already-shifted x
    // and y.
    right = std::min(right, srcW);
    bottom = std::min(bottom, srcH);
    // A destination left of 0 drops source columns instead. Example: destX -4 with left 0 gives
    // left 4 and x 0.
    if (x < 0) {
        left -= x;
        x = 0;
    }
    if (y < 0) {
        top -= y;
        y = 0;
    }
    // This limits the copied width to the room left in the destination. Example: left 0, x 5 and
    // destW 8 cap right at 3.
    right = std::min(right, left + (destW - x));
    bottom = std::min(bottom, top + (destH - y));
    // Nothing is written back when the rectangle is empty, so callers see their arguments
    // unchanged on false.
    if (right <= left || bottom <= top) return false;
    rect->left = static_cast<LONG>(left);
    rect->top = static_cast<LONG>(top);
    rect->right = static_cast<LONG>(right);
    rect->bottom = static_cast<LONG>(bottom);
    *destX = static_cast<int>(x);
    *destY = static_cast<int>(y);
    return true;
}

// Unlike MemImgHasPixels, this also requires an initialised record with a format, which every copy
// and fill needs before touching pixels.
bool Usable(const MEMIMG* image) {
    return image != nullptr && image->magic == kMemImgMagic && image->pixels != nullptr &&
           image->colorFormat != nullptr;
}

// The source format a paletted image converts through: its standard format
// with the image's own palette as 0x00RRGGBB entries.
void PaletteSourceFormat(const MEMIMG* image, ColorFormatDesc* format) {
    *format = *image->colorFormat;
    // All 256 entries are rebuilt whatever paletteCount says, so indexes past the count still
    // convert to something defined.
    for (int i = 0; i < 256; ++i) {
        if (image->kind == kMemImgKind565) {
            std::uint16_t e;
            std::memcpy(&e, static_cast<const std::uint8_t*>(image->palette) + i * 2, 2);
            // The fields are read from a 5:6:5 word: 5 bits of red, 6 of green and 5 of blue.
            std::uint32_t r = e >> 11, g = (e >> 5) & 0x3F, b = e & 0x1F;
            // Widened the way the converting blit widens.
            r = (r << 3) | ((r & 1) ? 7 : 0);
            g = (g << 2) | ((g & 1) ? 3 : 0);
            b = (b << 3) | ((b & 1) ? 7 : 0);
            format->palette[i] = (r << 16) | (g << 8) | b;
        } else {
            std::uint32_t e;
            std::memcpy(&e, static_cast<const std::uint8_t*>(image->palette) + i * 4, 4);
            // Only the low 24 bits are kept, so whatever a stored 32-bit entry holds in its top
            // byte never reaches the converter.
            format->palette[i] = e & 0xFFFFFF;
        }
    }
}

// The palette of a paletted image rebuilt from an image format's 0x00RRGGBB
// entries, in the image's own layout, and copied into the palette copy.
void RebuildPalette(MEMIMG* image, const ColorFormatDesc& source) {
    auto* out = static_cast<std::uint8_t*>(image->palette);
    // 256 entries of 2 bytes make 512 bytes for 5:6:5; 256 entries of 4 bytes make 1024 bytes
    // otherwise. This equals the size of each palette store.
    std::size_t bytes = image->kind == kMemImgKind565 ? 512 : 1024;
    for (int i = 0; i < 256; ++i) {
        std::uint32_t e = source.palette[i];
        std::uint32_t r = (e >> 16) & 0xFF, g = (e >> 8) & 0xFF, b = e & 0xFF;
        if (image->kind == kMemImgKind565) {
            // Each channel keeps only its top bits. Example: 0x00FFFFFF packs to 0xFFFF, and
            // 0x00808080 packs to 0x8410.
            auto word = static_cast<std::uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
            std::memcpy(out + i * 2, &word, 2);
        } else {
            std::uint32_t word = (r << 16) | (g << 8) | b;
            std::memcpy(out + i * 4, &word, 4);
        }
    }
    // In a view both pointers may lead to the source's stores. The copy is made only when the two
    // differ, so memcpy never gets overlapping ranges.
    if (image->paletteCopy != image->palette) std::memcpy(image->paletteCopy, image->palette, bytes);
}

// Fills bytes (a whole number of pixels of bpp = 1, 2 or 4 bytes) with the
// pixel value repeated: by memset when all its bytes are alike, which they
// are for the commonest clears (black, and the depth image's 65535), else
// eight bytes at a time.
void FillPixelBytes(std::uint8_t* p, std::size_t bytes, std::uint32_t value, int bpp) {
    // The value is replicated across 64 bits. Example: bpp 2 with 0x1234 gives 0x1234123412341234,
    // and bpp 4 with 0x00FF0000 gives 0x00FF000000FF0000.
    std::uint64_t pattern = bpp == 1 ? (value & 0xFFu) * 0x0101010101010101ull
                            : bpp == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull
                                       : (value & 0xFFFFFFFFull) * 0x0000000100000001ull;
    // True only when all eight bytes equal the lowest one, for example 0, or 0xFFFF at bpp 2. Such
    // fills reduce to one memset.
    if (pattern == (pattern & 0xFFu) * 0x0101010101010101ull) {
        std::memset(p, static_cast<int>(pattern & 0xFFu), bytes);
        return;
    }
    std::size_t i = 0;
    // Each 8-byte store starts at a multiple of 8, which is also a multiple of bpp, so the pattern
    // stays in step with the pixels.
    for (; i + 8 <= bytes; i += 8) std::memcpy(p + i, &pattern, 8);
    // The pattern repeats every bpp bytes, and bytes is a whole number of
    // pixels: what is left starts a pixel.
    std::memcpy(p + i, &pattern, bytes - i);
}

}  // namespace

int InitMemImg(MEMIMG* image, int width, int height, int pitch, std::uint32_t transparentColor, int kind,
               int paletted, int alphaChannel, int derivedBuffers) {
    // A record already carrying the magic is refused, so callers must release it or clear its
    // magic before initialising it again. The screen and depth initialisers zero the whole record
    // for this reason.
    if (image == nullptr || image->magic == kMemImgMagic) return -1;
    // Only kinds 0 to 3 are accepted, and an image must be at least 1 x 1.
    if (kind < 0 || kind > static_cast<int>(kMemImgKindZBuffer) || width < 1 || height < 1) return -1;
    const bool colorKind = kind == static_cast<int>(kMemImgKind565) || kind == static_cast<int>(kMemImgKind888);
    // Palettes and alpha apply only to the two colour kinds, and a paletted image never also has
    // alpha. The flags passed in are narrowed to match before the format is chosen.
    const bool isPaletted = paletted != 0 && colorKind;
    const bool hasAlpha = alphaChannel != 0 && colorKind && !isPaletted;
    const ColorFormatDesc* format = GetStandardColorFormat(kind, hasAlpha, isPaletted);

    const std::uint64_t rowBytes = static_cast<std::uint64_t>(format->bytesPerPixel) * static_cast<std::uint64_t>(width);
    std::uint64_t usedPitch, l;
    if (pitch < 0) {
        l = rowBytes;
        // A computed pitch rounds the row up to 16 bytes. Example: 10 pixels of 2 bytes make 20
        // bytes, which becomes a pitch of 32.
        usedPitch = (rowBytes + 15) & ~std::uint64_t{15};
    } else {
        // A given pitch is used exactly as given, padding included.
        if (static_cast<std::uint64_t>(pitch) < rowBytes) return -1;  // rows would overlap
        l = static_cast<std::uint64_t>(pitch);
        usedPitch = l;
    }
    const std::uint64_t bytes = usedPitch * static_cast<std::uint64_t>(height);
    // This matches the run table's worst case: at least one code per run in the width, plus a few
    // spare codes, as the header's (width + 5) x height states.
    const std::uint64_t runBytes = (static_cast<std::uint64_t>(width) + 5) * static_cast<std::uint64_t>(height);
    // Both sizes are checked before anything is written to the record.
    if (bytes > kMaxBufferBytes || runBytes > kMaxBufferBytes) return -1;

    image->width = width;
    image->height = height;
    image->transparentColor = transparentColor;
    image->kind = static_cast<std::uint32_t>(kind);
    image->paletted = isPaletted ? 1 : 0;
    image->alphaChannel = hasAlpha ? 1 : 0;
    image->premultipliedValid = 0;
    image->runTableValid = 0;
    image->owner = nullptr;
    // The palette pointers are reset to this record's own stores, so a record reused after being a
    // view no longer shares the source's palette.
    image->palette = image->paletteStorage;
    image->paletteCopy = image->paletteCopyStorage;
    image->pitch = static_cast<std::uint32_t>(usedPitch);
    image->pitchShift = PitchShift(usedPitch, l);
    image->colorFormat = format;

    // What this call allocates, so that a failure gives all of it back.
    std::uint8_t* newPixels = nullptr;
    std::uint8_t* newPremultiplied = nullptr;
    std::uint8_t* newRunTable = nullptr;
    bool failed = false;
    // Non-null pixels set by the caller beforehand are borrowed and never freed by release; only a
    // null pointer gets a fresh buffer.
    if (image->pixels == nullptr) {
        newPixels = static_cast<std::uint8_t*>(AllocBuffer(bytes));
        failed = newPixels == nullptr;
        image->borrowedPixels = 0;
    } else {
        image->borrowedPixels = 1;
    }
    if (!failed && derivedBuffers != 0) {
        // Derived buffers that the record already points to are kept, not replaced. Only missing
        // ones are allocated, and only the ones the kind can use.
        if (hasAlpha && image->premultiplied == nullptr) {
            newPremultiplied = static_cast<std::uint8_t*>(AllocBuffer(bytes));
            failed = newPremultiplied == nullptr;
        }
        if (!failed && kind != static_cast<int>(kMemImgKindOneByte) && image->runTable == nullptr) {
            newRunTable = static_cast<std::uint8_t*>(AllocBuffer(runBytes));
            failed = newRunTable == nullptr;
        }
    }
    // Only buffers allocated by this call are given back. The record's pointers have not been
    // changed yet, so anything it held before stays with it.
    if (failed) {
        TrackedFree(newPixels);
        TrackedFree(newPremultiplied);
        TrackedFree(newRunTable);
        return -1;
    }
    if (newPixels != nullptr) image->pixels = newPixels;
    if (newPremultiplied != nullptr) image->premultiplied = newPremultiplied;
    if (newRunTable != nullptr) image->runTable = newRunTable;
    // The magic is set last, so a failed call leaves a record that ReleaseMemImg and a second
    // InitMemImg both treat as uninitialised.
    image->magic = kMemImgMagic;
    return 0;
}

int InitScreenMemImg(MEMIMG* image, int width, int height, int kind) {
    if (image == nullptr) return -1;
    // Zeroing clears the magic and the pixel pointer, so InitMemImg passes its first check and
    // allocates new pixels.
    std::memset(image, 0, sizeof *image);
    // A setting of 16, including the default for 0, picks 5:6:5; every other setting picks 8:8:8.
    if (kind == -1) kind = ScreenDepthSetting() == 16 ? static_cast<int>(kMemImgKind565) : static_cast<int>(kMemImgKind888);
    return InitMemImg(image, width, height, -1, 0, kind, 0, 0, 0);
}

int InitZBufferMemImg(MEMIMG* image, int width, int height) {
    if (image == nullptr) return -1;
    std::memset(image, 0, sizeof *image);
    // Two bytes a pixel, rows rounded up to 16 bytes: exactly a computed pitch.
    return InitMemImg(image, width, height, -1, 0, static_cast<int>(kMemImgKindZBuffer), 0, 0, 0);
}

void ClearMemImgRecord(MEMIMG* image) {
    // Only the fields before the palette stores are zeroed. The pointers after the stores are
    // cleared one by one below instead of zeroing 2 KB.
    std::memset(image, 0, offsetof(MEMIMG, paletteStorage));
    image->pixels = nullptr;
    image->premultiplied = nullptr;
    image->runTable = nullptr;
    image->owner = nullptr;
}

void InitMemImgView(MEMIMG* view, MEMIMG* source, int x, int y, int width, int height) {
    if (view == nullptr || source == nullptr) return;
    // Keep the window inside the source, so that a view never reaches
    // outside the source's pixels.
    x = std::clamp(x, 0, std::max(source->width, 0));
    // Example: a source 100 pixels wide with x 120 gives x 100, and the width is then clamped to
    // 0.
    y = std::clamp(y, 0, std::max(source->height, 0));
    width = std::clamp(width, 0, source->width - x);
    height = std::clamp(height, 0, source->height - y);

    view->magic = kMemImgMagic;
    view->width = width;
    view->height = height;
    view->pitch = source->pitch;
    view->pitchShift = source->pitchShift;
    view->colorFormat = source->colorFormat;
    view->transparentColor = source->transparentColor;
    view->kind = source->kind;
    view->paletted = source->paletted;
    view->paletteCount = source->paletteCount;
    view->alphaChannel = source->alphaChannel;
    view->premultipliedValid = 0;
    view->runTableValid = 0;
    // A view owns nothing: marked as borrowing, releasing it frees nothing.
    view->borrowedPixels = 1;
    // The view shares the source's palette stores rather than copying them, so palette changes
    // through either one are seen by both.
    view->palette = source->palette;
    view->paletteCopy = source->paletteCopy;
    const int bpp = source->colorFormat != nullptr ? source->colorFormat->bytesPerPixel : 0;
    // The view's row 0 starts at (x, y) inside the source, and it keeps the source's pitch to step
    // between rows.
    view->pixels = source->pixels == nullptr
                       ? nullptr
                       : source->pixels + static_cast<std::ptrdiff_t>(y) * source->pitch +
                             static_cast<std::ptrdiff_t>(x) * bpp;
    // A view has no derived buffers of its own, so no draw through it can use a run table or
    // premultiplied copy.
    view->premultiplied = nullptr;
    view->runTable = nullptr;
    // A view of a view points at the image that actually holds the pixels, so one level of owner
    // is always enough for invalidation.
    view->owner = source->owner != nullptr ? source->owner : source;
}

void ReleaseMemImg(MEMIMG* image) {
    if (image == nullptr || image->magic != kMemImgMagic) return;
    // Borrowed pixels, including those of every view, are left alone. The derived buffers are
    // always this record's own.
    if (image->borrowedPixels == 0) TrackedFree(image->pixels);
    TrackedFree(image->premultiplied);
    TrackedFree(image->runTable);
    image->pixels = nullptr;
    image->premultiplied = nullptr;
    image->runTable = nullptr;
    image->premultipliedValid = 0;
    image->runTableValid = 0;
    // Clearing the magic makes a second release do nothing and lets InitMemImg accept the record
    // again.
    image->magic = 0;
}

void ReleaseMemImgDerivedBuffers(MEMIMG* image) {
    if (image == nullptr || image->magic != kMemImgMagic) return;
    // The pixels and the magic stay, so the image remains usable without the derived buffers.
    TrackedFree(image->premultiplied);
    TrackedFree(image->runTable);
    image->premultiplied = nullptr;
    image->runTable = nullptr;
    image->premultipliedValid = 0;
    image->runTableValid = 0;
}

int MemImgHasPixels(const MEMIMG* image) { return image != nullptr && image->pixels != nullptr ? 1 : 0; }

void InvalidateMemImgDerived(MEMIMG* image) {
    if (image == nullptr) return;
    image->premultipliedValid = 0;
    image->runTableValid = 0;
    // Marking the owner too means a write through a view stops draws of the whole image from
    // trusting out-of-date runs.
    if (image->owner != nullptr) {
        image->owner->premultipliedValid = 0;
        image->owner->runTableValid = 0;
    }
}

int CopyMemImg(MEMIMG* dest, const MEMIMG* source, const RECT* srcRect, int x, int y) {
    if (!Usable(dest) || !Usable(source)) return -1;
    // A null rectangle means the whole source.
    RECT rect = srcRect != nullptr ? *srcRect : RECT{0, 0, source->width, source->height};
    // A copy that clips to nothing counts as success, not failure.
    if (!ClipCopy(&rect, &x, &y, source->width, source->height, dest->width, dest->height)) return 0;
    // The derived buffers are invalidated before the blit, so a failed blit still leaves them
    // marked out of date.
    InvalidateMemImgDerived(dest);
    const ColorFormatDesc* sourceFormat = source->colorFormat;
    ColorFormatDesc paletteFormat;
    // A paletted source converts through a copy of its format carrying its own palette. That copy
    // lives on the stack until the blit returns.
    if (source->paletted) {
        PaletteSourceFormat(source, &paletteFormat);
        sourceFormat = &paletteFormat;
    }
    // The blit's result is passed back unchanged.
    return BlitConvertFormat(dest->pixels, static_cast<int>(dest->pitch), dest->colorFormat, source->pixels,
                             static_cast<int>(source->pitch), sourceFormat, nullptr, 0, nullptr, x, y, &rect, 0,
                             0, 0, 0, 0, 0, 0);
}

int WriteGraphImageToMemImg(const GraphImage* source, const GraphImage* alphaImage, MEMIMG* dest, int srcX,
                            int srcY, int width, int height, int destX, int destY, int convertOption) {
    if (source == nullptr || source->pixels == nullptr || !Usable(dest)) return -1;
    // An alpha image without pixels is treated as though none were given.
    if (alphaImage != nullptr && alphaImage->pixels == nullptr) alphaImage = nullptr;
    if (width <= 0 || height <= 0) return 0;
    // The right and bottom edges are summed in 64-bit so that srcX + width cannot overflow int.
    RECT rect{srcX, srcY, static_cast<LONG>(static_cast<std::int64_t>(srcX) + width),
              static_cast<LONG>(static_cast<std::int64_t>(srcY) + height)};
    std::int64_t srcW = source->width, srcH = source->height;
    // With an alpha image, clipping uses the smaller of the two images, so neither is read past
    // its edge.
    if (alphaImage != nullptr) {
        srcW = std::min<std::int64_t>(srcW, alphaImage->width);
        srcH = std::min<std::int64_t>(srcH, alphaImage->height);
    }
    if (!ClipCopy(&rect, &destX, &destY, srcW, srcH, dest->width, dest->height)) return 0;

    // Whatever follows, the derived buffers no longer describe the pixels
    // until they are rebuilt below.
    InvalidateMemImgDerived(dest);
    const int destPitch = static_cast<int>(dest->pitch);
    const int srcPitch = static_cast<int>(source->pitch);
    int result;
    // The single-channel kinds take a plain conversion with no key and no alpha, and their palette
    // and derived buffers are never touched.
    if (dest->kind == kMemImgKindOneByte || dest->kind == kMemImgKindZBuffer) {
        // A GraphImage holds its format by value, hence the address of its field rather than the
        // field itself.
        result = BlitConvertFormat(dest->pixels, destPitch, dest->colorFormat, source->pixels, srcPitch,
                                   &source->colorFormat, nullptr, 0, nullptr, destX, destY, &rect, 0, 0, 0, 0, 0,
                                   0, 0);
        if (result < 0) return -1;
    } else {
        if (alphaImage != nullptr) {
            result = BlitConvertFormat(dest->pixels, destPitch, dest->colorFormat, source->pixels, srcPitch,
                                       &source->colorFormat, alphaImage->pixels, static_cast<int>(alphaImage->pitch),
                                       &alphaImage->colorFormat, destX, destY, &rect, 0, 1, 0, 0, 0, 0, 0);
        } else {
            // The image's transparent colour is a pixel value of its own
            // format; the blit wants it as 0x00RRGGBB.
            std::uint32_t transparent = dest->transparentColor;
            // A paletted image's key is a palette index and stays as it is. Other images convert
            // their key from their own pixel format to 8:8:8.
            if (!dest->paletted) {
                transparent = ConvertPixel(GetStandardColorFormat(kColorKind888, 0, 0), dest->colorFormat,
                                           dest->transparentColor) &
                              0xFFFFFF;
            }
            result = BlitConvertFormat(dest->pixels, destPitch, dest->colorFormat, source->pixels, srcPitch,
                                       &source->colorFormat, nullptr, 0, nullptr, destX, destY, &rect, 0, 1,
                                       transparent, 0, 0, convertOption, 0);
        }
        if (result < 0) return -1;
        // For a keyed write into a paletted image, the blit's non-negative result plus one becomes
        // the count of palette entries in use.
        if (alphaImage == nullptr && dest->paletted) dest->paletteCount = static_cast<std::uint32_t>(result) + 1;
        // The image's palette and its copy are refilled from the source format's palette after
        // every paletted write.
        if (dest->paletted) RebuildPalette(dest, source->colorFormat);
    }

    // The derived buffers are rebuilt only when the write covered the whole image. Partial writes
    // leave them marked invalid from above.
    const bool whole = rect.right - rect.left == dest->width && rect.bottom - rect.top == dest->height;
    const bool colorKind = dest->kind == kMemImgKind565 || dest->kind == kMemImgKind888;
    if (whole && colorKind && dest->runTable != nullptr) {
        // The valid flags are set here and the buffers rebuilt at once, before anything else can
        // read them.
        dest->runTableValid = 1;
        if (dest->alphaChannel && dest->premultiplied != nullptr) {
            dest->premultipliedValid = 1;
            BuildMemImgPremultiplied(dest);
        }
        BuildMemImgRunTable(dest);
    }
    return 0;
}

int ConvertMemImgRectToGraphImage(const GraphImage* target, const MEMIMG* image, int x, int y, int width,
                                  int height, int destX, int destY, int dither, int convertOption) {
    // Only the target's pixels are checked; its format is read from the GraphImage itself.
    if (target == nullptr || target->pixels == nullptr || !Usable(image)) return -1;
    const bool plainColor = (image->kind == kMemImgKind565 || image->kind == kMemImgKind888) &&
                            image->paletted == 0 && image->alphaChannel == 0;
    // Paletted, alpha and single-channel images copy nothing and return 0, just like an empty
    // rectangle.
    if (!plainColor || width <= 0 || height <= 0) return 0;
    // As in the write above, the edges are summed in 64-bit so that x + width cannot overflow.
    RECT rect{x, y, static_cast<LONG>(static_cast<std::int64_t>(x) + width),
              static_cast<LONG>(static_cast<std::int64_t>(y) + height)};
    if (!ClipCopy(&rect, &destX, &destY, image->width, image->height, target->width, target->height)) return 0;
    // Dither and the convert option are passed straight through to the blit.
    return BlitConvertFormat(target->pixels, static_cast<int>(target->pitch), &target->colorFormat, image->pixels,
                             static_cast<int>(image->pitch), image->colorFormat, nullptr, 0, nullptr, destX, destY,
                             &rect, 0, 0, 0, dither, 0, convertOption, 0);
}

int ClearMemImgRect(MEMIMG* image, const RECT* rect, std::uint32_t value) {
    if (!Usable(image)) return -1;
    // Without a rectangle the whole image is filled; a given rectangle is cut down to the image
    // first.
    RECT r{0, 0, image->width, image->height};
    if (rect != nullptr) {
        const RECT whole = r;
        r = *rect;
        ClipRectToRect(&r, &whole);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // An empty or fully clipped rectangle fills nothing and returns 0.
    if (width <= 0 || height <= 0) return 0;
    // Even a fill to the same values invalidates the derived buffers.
    InvalidateMemImgDerived(image);
    const int bpp = image->colorFormat->bytesPerPixel;
    // FillPixelBytes handles only 1-, 2- and 4-byte pixels.
    if (bpp != 1 && bpp != 2 && bpp != 4) return 0;  // no such images; left alone
    // This is the byte width of the filled part of one row, which can be less than the pitch.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
    std::uint8_t* first = image->pixels + static_cast<std::ptrdiff_t>(r.top) * image->pitch +
                          static_cast<std::ptrdiff_t>(r.left) * bpp;
    // Whole rows without padding are one run of bytes.
    if (static_cast<std::size_t>(image->pitch) == rowBytes) {
        // Rows run back to back only when the filled width equals the pitch, that is, a full-width
        // rectangle with no padding. Then all the rows are filled in one call.
        FillPixelBytes(first, rowBytes * static_cast<std::size_t>(height), value, bpp);
        return 0;
    }
    // Otherwise each row is filled on its own, leaving the padding and the columns outside the
    // rectangle untouched.
    for (int row = 0; row < height; ++row) FillPixelBytes(first + static_cast<std::ptrdiff_t>(row) * image->pitch, rowBytes, value, bpp);
    return 0;
}
