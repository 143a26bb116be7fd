// The display model: modes, the framebuffer, exclusive mode and the
// vertical-blank timeline. Presenting to the backend is in present.cpp.
#include "platform/display.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "ddraw/display_internal.h"
#include "platform/backend.h"
#include "platform/kernel.h"
#include "window/window_state.h"

namespace {

// All display state, guarded by g_mutex. Exclusive mode starts on and the client rect starts at
// 640x480 until EnsureInitialised and mode changes fill in the rest.
struct DisplayState {
    PlatformDisplayKnobs knobs;
    bool modeChanged = false;
    int width = 0, height = 0, refresh = 60;
    PlatformPixelLayout layout{};
    bool exclusive = true;
    RECT client{0, 0, 640, 480};
    PixelMemory framebuffer;
    int pitch = 0;
    std::uint32_t palette[256] = {};
    bool initialised = false;
};

// Recursive because locked functions call others that lock again, such as EnsureInitialised
// reaching PlatformSurfacePitch through AllocateFramebuffer.
std::recursive_mutex g_mutex;
// Never destroyed: a caller may still reach it while the process exits.
DisplayState& g_display = *new DisplayState;

// Each index packs 3 bits of red, 3 of green and 2 of blue, each scaled to 0-255; for example,
// 0xE0 gives pure red.
void DefaultPalette(std::uint32_t* palette) {
    // A fixed 3:3:2 palette: entry 0 black, entry 255 white.
    for (int i = 0; i < 256; ++i) {
        std::uint32_t r = ((i >> 5) & 7) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
        palette[i] = (r << 16) | (g << 8) | b;
    }
}

// Reallocates and zeroes the framebuffer for the current width, height and layout; each caller
// already holds g_mutex.
void AllocateFramebuffer() {
    g_display.pitch = PlatformSurfacePitch(g_display.width, g_display.layout.BytesPerPixel());
    g_display.framebuffer.assign(static_cast<std::size_t>(g_display.pitch) * g_display.height, 0);
}

// Runs once per DisplayState, and PlatformDisplayReset clears the flag and runs it again. The
// desktop knobs are overwritten only when a started backend reports a desktop of at least 640x480;
// otherwise the knob values stand.
void EnsureInitialised() {
    if (g_display.initialised) return;
    g_display.initialised = true;
    // A real window lives on the real desktop.
    int w = 0, h = 0, bits = 0;
    if (!PlatformIsHeadless() && PlatformStartBackend() && SdlDesktopMode(&w, &h, &bits) && w >= 640 && h >= 480) {
        g_display.knobs.desktopWidth = w;
        g_display.knobs.desktopHeight = h;
        // Any depth other than 16 is taken as 32-bit X888.
        g_display.knobs.desktopLayout = bits == 16 ? kLayout565 : kLayoutX888;
    }
    g_display.width = g_display.knobs.desktopWidth;
    g_display.height = g_display.knobs.desktopHeight;
    g_display.layout = g_display.knobs.desktopLayout;
    g_display.refresh = g_display.knobs.desktopRefresh;
    DefaultPalette(g_display.palette);
    AllocateFramebuffer();
}

std::uint64_t NowMicros() {
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&count);
    // Current performance-counter time converted to microseconds.
    return static_cast<std::uint64_t>(count.QuadPart) * 1'000'000 / static_cast<std::uint64_t>(frequency.QuadPart);
}

// A refresh of zero or less falls back to 60 Hz, which gives a period of 16666 microseconds.
std::uint64_t PeriodMicros() {
    int refresh = PlatformDisplayRefresh();
    return 1'000'000 / static_cast<std::uint64_t>(refresh > 0 ? refresh : 60);
}

}  // namespace

// Incremented on reset, on a mode set or restore, and when exclusive mode is lost.
std::atomic<std::uint64_t> g_PlatformLossEpoch{0};

std::recursive_mutex& PlatformDisplayMutex() { return g_mutex; }

int PlatformSurfacePitch(int width, int bytesPerPixel) {
    // Rounds the row up to a multiple of 8 bytes, then adds the padding knob. For example, 638
    // pixels at 2 bytes is 1276, which rounds to 1280.
    int pitch = (width * bytesPerPixel + 7) & ~7;
    std::lock_guard lock(g_mutex);
    return pitch + g_display.knobs.pitchPadding;
}

PlatformDisplayKnobs& PlatformDisplayKnobsRef() {
    std::lock_guard lock(g_mutex);
    return g_display.knobs;
}

void PlatformDisplayReset() {
    std::lock_guard lock(g_mutex);
    // The knobs survive the reset; everything else returns to its default, and the desktop mode is
    // rebuilt.
    PlatformDisplayKnobs knobs = g_display.knobs;
    g_display = DisplayState{};
    g_display.knobs = knobs;
    g_PlatformLossEpoch.fetch_add(1, std::memory_order_release);
    EnsureInitialised();
    PlatformResetPresentState();
}

int PlatformDisplayWidth() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.width;
}

int PlatformDisplayHeight() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.height;
}

PlatformPixelLayout PlatformDisplayLayout() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.layout;
}

int PlatformDisplayRefresh() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.refresh;
}

// Does not initialise, so before initialisation this reads false.
bool PlatformDisplayModeChanged() {
    std::lock_guard lock(g_mutex);
    return g_display.modeChanged;
}

bool PlatformDisplaySetMode(int width, int height, int bitsPerPixel, int refresh) {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    const auto& knobs = g_display.knobs;
    if (knobs.refuseAllModes) return false;
    if (width != 640 || height != 480) return false;
    // A refresh of 0 accepts any rate; otherwise it must equal modeRefresh and not be
    // refusedRefresh. refusedDepthBits is a bit set by depth, so bit 16 refuses 16-bit modes.
    if (refresh != 0 && (refresh != knobs.modeRefresh || refresh == knobs.refusedRefresh)) return false;
    if (bitsPerPixel >= 0 && bitsPerPixel < 64 && (knobs.refusedDepthBits >> bitsPerPixel & 1)) return false;
    PlatformPixelLayout layout;
    switch (bitsPerPixel) {
        case 8: layout = kLayout8; break;
        case 16: layout = knobs.use555 ? kLayout555 : kLayout565; break;
        case 32: layout = kLayoutX888; break;
        default: return false;
    }
    g_display.width = width;
    g_display.height = height;
    g_display.layout = layout;
    // The stored refresh is modeRefresh even when 0 was requested.
    g_display.refresh = knobs.modeRefresh;
    g_display.modeChanged = true;
    g_display.client = RECT{0, 0, width, height};
    g_PlatformLossEpoch.fetch_add(1, std::memory_order_release);
    AllocateFramebuffer();
    return true;
}

void PlatformDisplayRestoreMode() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    // Does nothing unless a mode was set, and it leaves the client rect as it was.
    if (!g_display.modeChanged) return;
    g_display.modeChanged = false;
    g_display.width = g_display.knobs.desktopWidth;
    g_display.height = g_display.knobs.desktopHeight;
    g_display.layout = g_display.knobs.desktopLayout;
    g_display.refresh = g_display.knobs.desktopRefresh;
    g_PlatformLossEpoch.fetch_add(1, std::memory_order_release);
    AllocateFramebuffer();
}

void PlatformDisplaySetClientRect(const RECT& rect) {
    std::lock_guard lock(g_mutex);
    g_display.client = rect;
}

RECT PlatformDisplayClientRect() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    // For example, a client spanning 600 to 700 on a 640-wide display gives left 600 and right
    // 640; right and bottom never fall below left and top.
    RECT r = g_display.client;
    // Never outside the framebuffer.
    r.left = std::clamp<LONG>(r.left, 0, g_display.width);
    r.right = std::clamp<LONG>(r.right, r.left, g_display.width);
    r.top = std::clamp<LONG>(r.top, 0, g_display.height);
    r.bottom = std::clamp<LONG>(r.bottom, r.top, g_display.height);
    return r;
}

void PlatformDisplayLoseExclusive() {
    std::lock_guard lock(g_mutex);
    // Only the change to non-exclusive bumps the epoch; regaining exclusive mode does not.
    if (!g_display.exclusive) return;
    g_display.exclusive = false;
    g_PlatformLossEpoch.fetch_add(1, std::memory_order_release);
}

void PlatformDisplayRegainExclusive() {
    std::lock_guard lock(g_mutex);
    g_display.exclusive = true;
}

bool PlatformDisplayHasExclusive() {
    std::lock_guard lock(g_mutex);
    return g_display.exclusive;
}


std::uint8_t* PlatformFramebuffer() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.framebuffer.data();
}

int PlatformFramebufferPitch() {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    return g_display.pitch;
}

bool PlatformSwapFramebuffer(PixelMemory& memory, int pitch) {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    // Swaps only when pitch and size match the current framebuffer. On success, memory holds the
    // previous framebuffer's storage.
    if (pitch != g_display.pitch || memory.size() != g_display.framebuffer.size()) return false;
    g_display.framebuffer.swap(memory);
    return true;
}

void PlatformFramebufferPalette(std::uint32_t* out256) {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    // Copies all 256 entries, so out256 must hold 256 values.
    std::memcpy(out256, g_display.palette, sizeof g_display.palette);
}

void PlatformSetFramebufferPalette(const std::uint32_t* rgb256) {
    std::lock_guard lock(g_mutex);
    EnsureInitialised();
    std::memcpy(g_display.palette, rgb256, sizeof g_display.palette);
}

// ---- vertical blank ----------------------------------------------------------------

bool PlatformInVerticalBlank() { return PlatformScanLine() >= kVisibleScanLines; }

// Position within the current frame, from the clock modulo the period, scaled to
// kScanLinesPerFrame lines; it reads 0 at the start of each frame.
int PlatformScanLine() {
    std::uint64_t period = PeriodMicros();
    std::uint64_t within = NowMicros() % period;
    return static_cast<int>(within * kScanLinesPerFrame / period);
}

bool PlatformWaitVerticalBlankStart() {
    std::uint64_t period = PeriodMicros();
    // The blank starts kVisibleScanLines into the frame. If that point is now or already past, the
    // target is the next frame's blank.
    std::uint64_t blankOffset = period * kVisibleScanLines / kScanLinesPerFrame;
    std::uint64_t now = NowMicros();
    std::uint64_t frameStart = now - now % period;
    std::uint64_t target = frameStart + blankOffset;
    if (target <= now) target += period;
    // Headless on the program thread, the virtual clock is moved forward instead of waiting.
    if (PlatformIsHeadless() && PlatformIsProgramThread()) {
        PlatformAdvanceVirtualClock(target - now);
        return true;
    }
    // Never wait longer than 100 ms, whatever the clock does.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // Sleeps until about 1 ms before the target, then yields. It returns false if 100 ms of steady
    // time pass first.
    while (NowMicros() < target) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::uint64_t left = target - NowMicros();
        if (left > 1500)
            std::this_thread::sleep_for(std::chrono::microseconds(left - 1000));
        else
            std::this_thread::yield();
    }
    return true;
}
