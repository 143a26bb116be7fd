// What the DirectDraw stand-in answers to each request, as the system
// answers it: the object's own calls, surfaces described back as they were
// made, colour keys, clippers, palettes, attachments, losses and restores.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ddraw_fixture.h"

namespace {

class DirectDrawRequests : public DirectDrawFixture {
protected:
    // Sets exclusive full-screen 640 x 480 at the given depth without making any surface, unlike
    // the fixture's MakeFullScreenChain, for tests that build their own primary or only need a
    // display mode.
    void FullScreen(DWORD bits = 16) {
        ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), D_DDSCL_EXCLUSIVE | D_DDSCL_FULLSCREEN), D_DD_OK);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, bits, 0, 0), D_DD_OK);
    }
    // Takes the description by value so the call may write into the copy; on failure it records a
    // non-fatal failure and returns null, so callers that go on to use the surface check it with
    // ASSERT_NE first.
    D_IDirectDrawSurface7* Make(D_DDSURFACEDESC2 desc) {
        D_IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), D_DD_OK);
        return s;
    }
    static D_DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
        D_DDPIXELFORMAT pf{};
        pf.dwSize = sizeof pf;
        pf.dwFlags = D_DDPF_RGB | (a != 0 ? D_DDPF_ALPHAPIXELS : 0);
        pf.dwRGBBitCount = bits;
        pf.dwRBitMask = r;
        pf.dwGBitMask = g;
        pf.dwBBitMask = b;
        pf.dwRGBAlphaBitMask = a;
        return pf;
    }
};

// The object's own calls: identification, memory, capabilities, the
// cooperative level's legal combinations, modes past any screen, and the
// vertical blank; each refusal with the system's code.
TEST_F(DirectDrawRequests, TheObjectAnswersItsOwnCalls) {
    D_DDDEVICEIDENTIFIER2 id;
    // Filling the identifier with 'x' first means the string checks below pass only if the call
    // writes each string and its terminator itself.
    std::memset(&id, 'x', sizeof id);
    ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), D_DD_OK);
    EXPECT_STREQ(id.szDriver, "display");
    EXPECT_STREQ(id.szDescription, "Memory display");
    EXPECT_EQ(id.dwVendorId, 0u);
    DWORD total = 0, free = 0;
    // Total and free are both reported as 64 MB (64 << 20 bytes), and passing null for every out
    // pointer is accepted rather than refused.
    ASSERT_EQ(dd->GetAvailableVidMem(nullptr, &total, &free), D_DD_OK);
    EXPECT_EQ(total, 64u << 20);
    EXPECT_EQ(free, 64u << 20);
    EXPECT_EQ(dd->GetAvailableVidMem(nullptr, nullptr, nullptr), D_DD_OK);
    D_DDCAPS driver, hel;
    // Both structures start as 0xCD in every byte, so each field checked in the loop must have
    // been written by GetCaps, for the driver and the emulation caps alike.
    std::memset(&driver, 0xCD, sizeof driver);
    std::memset(&hel, 0xCD, sizeof hel);
    ASSERT_EQ(dd->GetCaps(&driver, &hel), D_DD_OK);
    for (const D_DDCAPS* caps : {&driver, &hel}) {
        EXPECT_EQ(caps->dwSize, 380u);
        EXPECT_EQ(caps->dwVidMemTotal, 64u << 20);
        EXPECT_EQ(caps->dwVidMemFree, 64u << 20);
        EXPECT_EQ(caps->dwCaps, 0u);
        EXPECT_EQ(caps->dwMaxOverlayStretch, 0u);
    }
    // A null driver pointer is allowed while the other is filled; GetCaps refuses neither half
    // being absent on its own.
    EXPECT_EQ(dd->GetCaps(nullptr, &hel), D_DD_OK);
    EXPECT_EQ(dd->FlipToGDISurface(), D_DD_OK);

    // Exclusive and full screen come together, never with the normal level.
    const struct {
        // Each row pairs a combination of cooperative-level flags with the code the call must give
        // for it.
        DWORD flags;
        HRESULT want;
    } levels[] = {
        {D_DDSCL_NORMAL, D_DD_OK},
        {D_DDSCL_EXCLUSIVE, D_DDERR_INVALIDPARAMS},
        {D_DDSCL_FULLSCREEN, D_DDERR_INVALIDPARAMS},
        {D_DDSCL_NORMAL | D_DDSCL_EXCLUSIVE | D_DDSCL_FULLSCREEN, D_DDERR_INVALIDPARAMS},
        {D_DDSCL_EXCLUSIVE | D_DDSCL_FULLSCREEN, D_DD_OK},
    };
    // Streaming the flags into the failure message tells which row failed; the last row leaves the
    // object in exclusive full-screen mode for the mode calls below.
    for (const auto& l : levels) EXPECT_EQ(dd->SetCooperativeLevel(FakeWindow(), l.flags), l.want) << l.flags;
    EXPECT_EQ(dd->SetDisplayMode(16385, 480, 16, 0, 0), D_DDERR_INVALIDMODE);
    EXPECT_EQ(dd->SetDisplayMode(640, 0x80000000u, 16, 0, 0), D_DDERR_INVALIDMODE);
    // Refused modes must leave the display as it was, so no mode change is recorded.
    EXPECT_FALSE(PlatformDisplayModeChanged());
    // Losing exclusive mode and asking again takes it back.
    PlatformDisplayLoseExclusive();
    // After PlatformDisplayLoseExclusive, asking again for the same level must succeed and give
    // exclusive mode back, not report that it is held elsewhere.
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), D_DDSCL_EXCLUSIVE | D_DDSCL_FULLSCREEN), D_DD_OK);
    EXPECT_TRUE(PlatformDisplayHasExclusive());
    // The refresh rate of 60 passed here is reported back in dwRefreshRate, and REFRESHRATE joins
    // the described flags.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32, 60, 0), D_DD_OK);
    D_DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), D_DD_OK);
    EXPECT_EQ(mode.dwSize, sizeof mode);
    EXPECT_EQ(mode.dwFlags, D_DDSD_WIDTH | D_DDSD_HEIGHT | D_DDSD_PITCH | D_DDSD_PIXELFORMAT | D_DDSD_REFRESHRATE);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    // A 32-bit mode's pitch is 640 pixels x 4 bytes = 2560; the 8-bit mode below gives 640 x 1 =
    // 640.
    EXPECT_EQ(mode.lPitch, 2560);
    EXPECT_EQ(mode.dwRefreshRate, 60u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwFlags, D_DDPF_RGB);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwBBitMask, 0xFFu);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), D_DD_OK);
    ASSERT_EQ(dd->GetDisplayMode(&mode), D_DD_OK);
    // An 8-bit mode is described with both the RGB and the palette-indexed flag rather than the
    // palette flag alone.
    EXPECT_EQ(mode.ddpfPixelFormat.dwFlags, D_DDPF_RGB | D_DDPF_PALETTEINDEXED8);
    EXPECT_EQ(mode.lPitch, 640);

    // Null pointers and unknown waits are refused.
    EXPECT_EQ(dd->GetDisplayMode(nullptr), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->GetDeviceIdentifier(nullptr, 0), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->GetVerticalBlankStatus(nullptr), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->GetScanLine(nullptr), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->CreateClipper(0, nullptr, nullptr), D_DDERR_INVALIDPARAMS);
    // The out pointer is primed with a non-null value; the call must refuse for the null entries
    // without needing it to be null first.
    D_IDirectDrawPalette* palette = reinterpret_cast<D_IDirectDrawPalette*>(&mode);
    EXPECT_EQ(dd->CreatePalette(D_DDPCAPS_8BIT, nullptr, &palette, nullptr), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->CreateSurface(nullptr, nullptr, nullptr), D_DDERR_INVALIDPARAMS);
    // A wait with no flags, 0, is answered as unsupported, not as a bad parameter.
    EXPECT_EQ(dd->WaitForVerticalBlank(0, nullptr), D_DDERR_UNSUPPORTED);
    // Resetting the virtual clock puts it at the start of a refresh period, where the visible
    // lines come first, so the scan line must be below 480 and the blank not yet begun.
    PlatformResetVirtualClock();
    DWORD line = 999;
    EXPECT_EQ(dd->GetScanLine(&line), D_DD_OK) << "a period starts with its visible lines";
    EXPECT_LT(line, 480u);
    BOOL inBlank = TRUE;
    ASSERT_EQ(dd->GetVerticalBlankStatus(&inBlank), D_DD_OK);
    EXPECT_FALSE(inBlank);
    // A blocking wait for the blank's start moves the clock to it, so the status read just after
    // reports being inside the blank.
    ASSERT_EQ(dd->WaitForVerticalBlank(D_DDWAITVB_BLOCKBEGIN, nullptr), D_DD_OK);
    ASSERT_EQ(dd->GetVerticalBlankStatus(&inBlank), D_DD_OK);
    EXPECT_TRUE(inBlank);
    // Restoring the display mode clears the changed-mode record that SetDisplayMode set.
    ASSERT_EQ(dd->RestoreDisplayMode(), D_DD_OK);
    EXPECT_FALSE(PlatformDisplayModeChanged());
}

// An object not yet initialised makes no surfaces; the knobs that make
// DirectDraw fail are honoured.
TEST_F(DirectDrawRequests, UninitialisedAndRefusedObjects) {
    // A second object is made here instead of using the fixture's, because the fixture's has
    // already been initialised.
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_D_DirectDraw7, nullptr, CLSCTX_ALL, IID_D_IDirectDraw7, &object), S_OK);
    auto* fresh = static_cast<D_IDirectDraw7*>(object);
    D_DDSURFACEDESC2 desc = PlainSurfaceDesc(8, 8, D_DDSCAPS_OFFSCREENPLAIN);
    // Priming the out pointer with a non-null value lets the next check prove that a refused
    // CreateSurface writes null back.
    D_IDirectDrawSurface7* s = reinterpret_cast<D_IDirectDrawSurface7*>(&desc);
    // Before Initialize the object makes no surface and answers with the generic error.
    EXPECT_EQ(fresh->CreateSurface(&desc, &s, nullptr), D_DDERR_GENERIC);
    EXPECT_EQ(s, nullptr);
    // With this knob set, Initialize itself fails and the object stays unable to make surfaces;
    // clearing the knob lets a later Initialize succeed.
    PlatformDisplayKnobsRef().refuseDirectDrawInitialize = true;
    EXPECT_EQ(fresh->Initialize(nullptr), D_DDERR_GENERIC);
    EXPECT_EQ(fresh->CreateSurface(&desc, &s, nullptr), D_DDERR_GENERIC);
    PlatformDisplayKnobsRef().refuseDirectDrawInitialize = false;
    EXPECT_EQ(fresh->Initialize(nullptr), D_DD_OK);
    ASSERT_EQ(fresh->CreateSurface(&desc, &s, nullptr), D_DD_OK);
    s->Release();
    fresh->Release();
    // With refuseDirectDraw set, creating the COM object fails outright with E_FAIL; SetUp's next
    // run resets the knobs.
    PlatformDisplayKnobsRef().refuseDirectDraw = true;
    object = &object;
    EXPECT_EQ(CoCreateInstance(CLSID_D_DirectDraw7, nullptr, CLSCTX_ALL, IID_D_IDirectDraw7, &object), E_FAIL);
}

// Each surface describes itself as it was asked for: size, pitch, pixel
// format, where its memory is and its colour key; a lock says the same and
// where the pixels are. Formats that cannot be made are refused.
TEST_F(DirectDrawRequests, SurfacesDescribeThemselvesAsMade) {
    FullScreen(16);
    // Surfaces that do not ask for system memory are expected to come back with both the video and
    // the local video memory bits.
    const DWORD video = D_DDSCAPS_VIDEOMEMORY | D_DDSCAPS_LOCALVIDMEM;
    const struct {
        const char* name;
        D_DDSURFACEDESC2 desc;
        DWORD caps;            // as reported
        D_DDPIXELFORMAT format;
        int pitch;
        bool keyed;
    } cases[] = {
        {"plain", PlainSurfaceDesc(10, 3, D_DDSCAPS_OFFSCREENPLAIN), D_DDSCAPS_OFFSCREENPLAIN | video,
         Rgb(16, 0xF800, 0x07E0, 0x001F), 24, false},
        {"system memory", PlainSurfaceDesc(4, 2, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY),
         D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY, Rgb(16, 0xF800, 0x07E0, 0x001F), 8, false},
        {"no caps: plain", [] {
             // Clearing the caps flag shows a description with no caps is made as a plain
             // off-screen surface in video memory.
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(2, 2, 0);
             d.dwFlags &= ~D_DDSD_CAPS;
             return d;
         }(), D_DDSCAPS_OFFSCREENPLAIN | video, Rgb(16, 0xF800, 0x07E0, 0x001F), 8, false},
        {"32-bit with alpha", [] {
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(3, 1, D_DDSCAPS_TEXTURE | D_DDSCAPS_SYSTEMMEMORY);
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
             return d;
         }(), D_DDSCAPS_TEXTURE | D_DDSCAPS_SYSTEMMEMORY, Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), 16, false},
        {"alpha mask without its flag", [] {
             // An alpha mask given without the alpha-pixels flag is dropped: the reported format
             // has no alpha mask, as Rgb builds it with a = 0.
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(2, 1, D_DDSCAPS_OFFSCREENPLAIN);
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
             d.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000u;
             return d;
         }(), D_DDSCAPS_OFFSCREENPLAIN | video, Rgb(32, 0xFF0000, 0xFF00, 0xFF), 8, false},
        {"24-bit", [] {
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(3, 1, D_DDSCAPS_OFFSCREENPLAIN);
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
             return d;
         }(), D_DDSCAPS_OFFSCREENPLAIN | video, Rgb(24, 0xFF0000, 0xFF00, 0xFF), 16, false},
        {"8-bit indexed", [] {
             // Asked with both palette-indexed and RGB flags and no masks, the surface reports an
             // 8-bit format with both flags and all masks zero.
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(9, 1, D_DDSCAPS_OFFSCREENPLAIN);
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
             d.ddpfPixelFormat.dwFlags = D_DDPF_PALETTEINDEXED8 | D_DDPF_RGB;
             d.ddpfPixelFormat.dwRGBBitCount = 8;
             return d;
         }(), D_DDSCAPS_OFFSCREENPLAIN | video, [] {
             D_DDPIXELFORMAT pf = Rgb(8, 0, 0, 0);
             pf.dwFlags |= D_DDPF_PALETTEINDEXED8;
             return pf;
         }(), 16, false},
        {"managed texture", [] {
             // A texture with the manage bit in dwCaps2 is reported as living in system memory,
             // not video memory.
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(4, 4, D_DDSCAPS_TEXTURE);
             d.ddsCaps.dwCaps2 = D_DDSCAPS2_TEXTUREMANAGE;
             return d;
         }(), D_DDSCAPS_TEXTURE | D_DDSCAPS_SYSTEMMEMORY, Rgb(16, 0xF800, 0x07E0, 0x001F), 8, false},
        {"keyed at creation", [] {
             // A key given at creation is kept and described back with the CKSRCBLT flag;
             // VIDEOMEMORY is asked for alone and LOCALVIDMEM is added.
             D_DDSURFACEDESC2 d = PlainSurfaceDesc(2, 2, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_VIDEOMEMORY);
             d.dwFlags |= D_DDSD_CKSRCBLT;
             d.ddckCKSrcBlt = {0x1234, 0x1234};
             return d;
         }(), D_DDSCAPS_OFFSCREENPLAIN | video, Rgb(16, 0xF800, 0x07E0, 0x001F), 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        D_IDirectDrawSurface7* s = Make(c.desc);
        ASSERT_NE(s, nullptr);
        D_DDSURFACEDESC2 got;
        // Filling with 0xCD before setting dwSize makes every checked field, including the null
        // lpSurface, something the call must have written.
        std::memset(&got, 0xCD, sizeof got);
        got.dwSize = sizeof got;
        ASSERT_EQ(s->GetSurfaceDesc(&got), D_DD_OK);
        EXPECT_EQ(got.dwSize, sizeof got);
        EXPECT_EQ(got.dwFlags, D_DDSD_CAPS | D_DDSD_WIDTH | D_DDSD_HEIGHT | D_DDSD_PITCH | D_DDSD_PIXELFORMAT |
                                   (c.keyed ? D_DDSD_CKSRCBLT : 0));
        EXPECT_EQ(got.dwWidth, c.desc.dwWidth);
        EXPECT_EQ(got.dwHeight, c.desc.dwHeight);
        EXPECT_EQ(got.lPitch, c.pitch);
        EXPECT_EQ(got.ddsCaps.dwCaps, c.caps);
        // The whole pixel-format structure is compared byte for byte, so unused masks and fields
        // must be zero, not merely the ones that matter for the format.
        EXPECT_EQ(std::memcmp(&got.ddpfPixelFormat, &c.format, sizeof c.format), 0);
        EXPECT_EQ(got.lpSurface, nullptr);
        if (c.keyed) {
            EXPECT_EQ(got.ddckCKSrcBlt.dwColorSpaceLowValue, 0x1234u);
        }
        D_DDSCAPS2 caps{};
        ASSERT_EQ(s->GetCaps(&caps), D_DD_OK);
        EXPECT_EQ(caps.dwCaps, c.caps);
        D_DDPIXELFORMAT pf{};
        ASSERT_EQ(s->GetPixelFormat(&pf), D_DD_OK);
        EXPECT_EQ(std::memcmp(&pf, &c.format, sizeof pf), 0);
        // A lock tells the same, with the memory.
        D_DDSURFACEDESC2 lock;
        std::memset(&lock, 0xCD, sizeof lock);
        lock.dwSize = sizeof lock;
        // The lock's description adds LPSURFACE and a pointer to the pixels, but drops the
        // colour-key flag and zeroes the key, even for the keyed case.
        ASSERT_EQ(s->Lock(nullptr, &lock, D_DDLOCK_WAIT, nullptr), D_DD_OK);
        EXPECT_EQ(lock.dwFlags,
                  D_DDSD_CAPS | D_DDSD_WIDTH | D_DDSD_HEIGHT | D_DDSD_PITCH | D_DDSD_PIXELFORMAT | D_DDSD_LPSURFACE);
        EXPECT_EQ(lock.dwWidth, c.desc.dwWidth);
        EXPECT_EQ(lock.dwHeight, c.desc.dwHeight);
        EXPECT_EQ(lock.lPitch, c.pitch);
        EXPECT_EQ(lock.ddsCaps.dwCaps, c.caps);
        EXPECT_EQ(std::memcmp(&lock.ddpfPixelFormat, &c.format, sizeof c.format), 0);
        EXPECT_NE(lock.lpSurface, nullptr);
        EXPECT_EQ(lock.ddckCKSrcBlt.dwColorSpaceLowValue, 0u) << "a lock says nothing of the key";
        EXPECT_EQ(s->Unlock(nullptr), D_DD_OK);
        // Each describing call refuses a null pointer, checked on every surface kind in the table.
        EXPECT_EQ(s->GetSurfaceDesc(nullptr), D_DDERR_INVALIDPARAMS);
        EXPECT_EQ(s->GetCaps(nullptr), D_DDERR_INVALIDPARAMS);
        EXPECT_EQ(s->GetPixelFormat(nullptr), D_DDERR_INVALIDPARAMS);
        s->Release();
    }

    // Refused: formats that cannot be made, depths a depth buffer cannot
    // have, sides past 16384, video memory when there is none left (the
    // system's out-of-video-memory code) though system memory still is.
    const int live = PlatformLiveSurfaceCount();
    const struct {
        const char* name;
        // A plain function pointer suffices because none of the changes captures anything; the
        // knob they set is global.
        void (*change)(D_DDSURFACEDESC2&);
        HRESULT want;
    } refused[] = {
        {"four-character code", [](D_DDSURFACEDESC2& d) {
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(16, 0xF800, 0x07E0, 0x001F);
             d.ddpfPixelFormat.dwFlags |= D_DDPF_FOURCC;
         }, D_DDERR_INVALIDPIXELFORMAT},
        {"not RGB", [](D_DDSURFACEDESC2& d) {
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(16, 0xF800, 0x07E0, 0x001F);
             d.ddpfPixelFormat.dwFlags = D_DDPF_ALPHA;
         }, D_DDERR_INVALIDPIXELFORMAT},
        {"12 bits", [](D_DDSURFACEDESC2& d) {
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat = Rgb(12, 0xF00, 0xF0, 0xF);
         }, D_DDERR_INVALIDPIXELFORMAT},
        {"8-bit depth", [](D_DDSURFACEDESC2& d) {
             // A depth buffer asked for at 8 bits of depth is refused as a bad pixel format.
             d.ddsCaps.dwCaps = D_DDSCAPS_ZBUFFER;
             d.dwFlags |= D_DDSD_PIXELFORMAT;
             d.ddpfPixelFormat.dwZBufferBitDepth = 8;
         }, D_DDERR_INVALIDPIXELFORMAT},
        {"too wide", [](D_DDSURFACEDESC2& d) { d.dwWidth = 16385; }, D_DDERR_INVALIDPARAMS},
        {"too high", [](D_DDSURFACEDESC2& d) { d.dwHeight = 16385; }, D_DDERR_INVALIDPARAMS},
        {"no height", [](D_DDSURFACEDESC2& d) { d.dwHeight = 0; }, D_DDERR_INVALIDPARAMS},
        {"height not said", [](D_DDSURFACEDESC2& d) { d.dwFlags &= ~D_DDSD_HEIGHT; }, D_DDERR_INVALIDPARAMS},
        {"no video memory", [](D_DDSURFACEDESC2&) { PlatformDisplayKnobsRef().videoMemoryFails = true; },
         static_cast<HRESULT>(0x887600BBu)},
        {"no video memory: a depth buffer", [](D_DDSURFACEDESC2& d) {
             PlatformDisplayKnobsRef().videoMemoryFails = true;
             d.ddsCaps.dwCaps = D_DDSCAPS_ZBUFFER;
         }, static_cast<HRESULT>(0x887600BBu)},
        {"no video memory: system memory", [](D_DDSURFACEDESC2& d) {
             PlatformDisplayKnobsRef().videoMemoryFails = true;
             d.ddsCaps.dwCaps |= D_DDSCAPS_SYSTEMMEMORY;
         }, D_DD_OK},
        {"no video memory: a managed texture", [](D_DDSURFACEDESC2& d) {
             PlatformDisplayKnobsRef().videoMemoryFails = true;
             d.ddsCaps.dwCaps = D_DDSCAPS_TEXTURE;
             d.ddsCaps.dwCaps2 = D_DDSCAPS2_TEXTUREMANAGE;
         }, D_DD_OK},
        {"16384 wide", [](D_DDSURFACEDESC2& d) { d.dwWidth = 16384; }, D_DD_OK},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        D_DDSURFACEDESC2 d = PlainSurfaceDesc(8, 2, D_DDSCAPS_OFFSCREENPLAIN);
        r.change(d);
        // The out pointer starts non-null so that a refusal is shown to write null back.
        D_IDirectDrawSurface7* s = reinterpret_cast<D_IDirectDrawSurface7*>(&d);
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), r.want);
        // Cleared after each call, since the change function sets the knob and the next case must
        // start without it.
        PlatformDisplayKnobsRef().videoMemoryFails = false;
        // The out pointer is set exactly when the call succeeds, and a made surface is released
        // before the count check.
        EXPECT_EQ(s != nullptr, r.want == D_DD_OK);
        if (s != nullptr) s->Release();
        EXPECT_EQ(PlatformLiveSurfaceCount(), live);
    }
}

// Colour keys, clippers and palettes are kept, handed back with a reference
// and cleared; getting one that is not there says so. Clippers and palettes
// stop working with their DirectDraw object.
TEST_F(DirectDrawRequests, KeysClippersAndPalettesAreKeptAndHandedBack) {
    FullScreen(16);
    D_IDirectDrawSurface7* s = Make(PlainSurfaceDesc(4, 4, D_DDSCAPS_OFFSCREENPLAIN));
    // Low value 7 and high value 9, so the read-back below shows both halves are kept separately.
    D_DDCOLORKEY key{7, 9};
    EXPECT_EQ(s->GetColorKey(D_DDCKEY_SRCBLT, &key), D_DDERR_NOCOLORKEY);
    // A flag word of 0 names no key kind and is refused as unsupported; only the source-copy key
    // is taken.
    EXPECT_EQ(s->SetColorKey(0, &key), D_DDERR_UNSUPPORTED) << "only source keys for copies";
    ASSERT_EQ(s->SetColorKey(D_DDCKEY_SRCBLT, &key), D_DD_OK);
    D_DDCOLORKEY got{};
    ASSERT_EQ(s->GetColorKey(D_DDCKEY_SRCBLT, &got), D_DD_OK);
    EXPECT_EQ(got.dwColorSpaceLowValue, 7u);
    EXPECT_EQ(got.dwColorSpaceHighValue, 9u);
    EXPECT_EQ(s->GetColorKey(0, &got), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->GetColorKey(D_DDCKEY_SRCBLT, nullptr), D_DDERR_INVALIDPARAMS);
    // Setting a null key clears it, after which reading it gives NOCOLORKEY and the description
    // drops the key flag.
    ASSERT_EQ(s->SetColorKey(D_DDCKEY_SRCBLT, nullptr), D_DD_OK);
    EXPECT_EQ(s->GetColorKey(D_DDCKEY_SRCBLT, &got), D_DDERR_NOCOLORKEY);
    D_DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    s->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwFlags & D_DDSD_CKSRCBLT, 0u) << "a cleared key is not described";

    D_IDirectDrawClipper* clipper = nullptr;
    // A non-null start value lets the next check show that GetClipper writes null when no clipper
    // is attached.
    D_IDirectDrawClipper* none = reinterpret_cast<D_IDirectDrawClipper*>(&desc);
    EXPECT_EQ(s->GetClipper(&none), D_DDERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(s->GetClipper(nullptr), D_DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), D_DD_OK);
    // Primed with a non-null value so the first GetHWnd is shown to write null for a clipper with
    // no window yet.
    HWND window = reinterpret_cast<HWND>(&desc);
    EXPECT_EQ(clipper->GetHWnd(&window), D_DD_OK);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(clipper->SetHWnd(0, FakeWindow()), D_DD_OK);
    EXPECT_EQ(clipper->GetHWnd(&window), D_DD_OK);
    EXPECT_EQ(window, FakeWindow());
    EXPECT_EQ(clipper->GetHWnd(nullptr), D_DDERR_INVALIDPARAMS);
    ASSERT_EQ(s->SetClipper(clipper), D_DD_OK);
    D_IDirectDrawClipper* back = nullptr;
    ASSERT_EQ(s->GetClipper(&back), D_DD_OK);
    EXPECT_EQ(back, clipper);
    // Before this Release the clipper had three references: its creation, the surface's and the
    // one GetClipper handed back; Release returns the count left, 2.
    EXPECT_EQ(back->Release(), 2u) << "one reference for the caller, one for the surface";
    // Passing null detaches the clipper and gives back the surface's reference; afterwards
    // GetClipper finds nothing.
    ASSERT_EQ(s->SetClipper(nullptr), D_DD_OK);
    EXPECT_EQ(s->GetClipper(&back), D_DDERR_NOTFOUND);

    PALETTEENTRY entries[256] = {};
    D_IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(D_DDPCAPS_8BIT | D_DDPCAPS_ALLOW256, entries, &palette, nullptr), D_DD_OK);
    // A palette is refused on a 16-bit surface, but clearing with null is accepted since there is
    // nothing to attach.
    EXPECT_EQ(s->SetPalette(palette), D_DDERR_INVALIDPIXELFORMAT) << "a 16-bit surface takes no palette";
    EXPECT_EQ(s->SetPalette(nullptr), D_DD_OK);
    D_IDirectDrawPalette* noPalette = palette;
    EXPECT_EQ(s->GetPalette(&noPalette), D_DDERR_NOTFOUND);
    EXPECT_EQ(noPalette, nullptr);
    EXPECT_EQ(s->GetPalette(nullptr), D_DDERR_INVALIDPARAMS);
    const PALETTEENTRY one{1, 2, 3, 0};
    // The arguments are flags, start and count: start 255 with count 1 writes the last entry;
    // start 256 with count 0 is allowed; start 257 is past the end even with count 0.
    EXPECT_EQ(palette->SetEntries(0, 255, 1, &one), D_DD_OK) << "the last entry";
    EXPECT_EQ(palette->SetEntries(0, 256, 0, &one), D_DD_OK) << "nothing, at the end";
    EXPECT_EQ(palette->SetEntries(0, 257, 0, &one), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(palette->SetEntries(0, 0, 1, nullptr), D_DDERR_INVALIDPARAMS);
    PALETTEENTRY read[256];
    ASSERT_EQ(palette->GetEntries(0, 0, 256, read), D_DD_OK);
    // Entry 255 holds the green of 2 written above, while entry 0 keeps the zero it was made with.
    EXPECT_EQ(read[255].peGreen, 2);
    EXPECT_EQ(read[0].peGreen, 0);
    EXPECT_EQ(palette->GetEntries(0, 0, 1, nullptr), D_DDERR_INVALIDPARAMS);
    s->Release();

    // With the object gone its clipper and palette refuse changes.
    dd->Release();
    dd = nullptr;
    // The clipper and palette outlive their object but refuse changes with INVALIDOBJECT;
    // releasing them still frees them, each down to 0.
    EXPECT_EQ(clipper->SetHWnd(0, FakeWindow()), D_DDERR_INVALIDOBJECT);
    EXPECT_EQ(palette->SetEntries(0, 0, 1, &one), D_DDERR_INVALIDOBJECT);
    EXPECT_EQ(clipper->Release(), 0u);
    EXPECT_EQ(palette->Release(), 0u);
}

// Gathers what EnumAttachedSurfaces hands to Collect: each surface and its caps, in order, and how
// many to take before asking to stop.
struct Seen {
    std::vector<D_IDirectDrawSurface7*> surfaces;
    std::vector<DWORD> caps;
    // 100 is far more than any chain here, so by default the walk is never stopped early.
    int stopAfter = 100;
};

// Callback for the attached-surface walk: records the surface and its caps, releases the surface
// handed to it, and returns 1 to go on or 0 to stop once stopAfter surfaces have been seen.
HRESULT Collect(D_IDirectDrawSurface7* surface, D_DDSURFACEDESC2* desc, void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->surfaces.push_back(surface);
    seen->caps.push_back(desc->ddsCaps.dwCaps);
    surface->Release();
    return static_cast<int>(seen->surfaces.size()) < seen->stopAfter ? 1 : 0;
}

// A flipping chain's back buffer is found by its caps and listed first,
// then what was attached, each with its description; a callback that says
// stop ends the walk. The back buffer is lost and restored with its primary,
// a restored surface shows the pattern that marks memory not yet reloaded,
// and a primary made for another mode cannot be restored.
TEST_F(DirectDrawRequests, ChainsAttachmentsLossesAndRestores) {
    D_IDirectDrawSurface7* primary = MakeFullScreenChain();
    ASSERT_NE(primary, nullptr);
    // The depth buffer is as large as the 640 x 480 primary and is made in video memory, so it is
    // lost with exclusive mode later.
    D_DDSURFACEDESC2 zDesc = PlainSurfaceDesc(640, 480, D_DDSCAPS_ZBUFFER);
    D_IDirectDrawSurface7* z = Make(zDesc);
    ASSERT_EQ(primary->AddAttachedSurface(z), D_DD_OK);
    // A surface cannot be attached to itself, nor a null one.
    EXPECT_EQ(primary->AddAttachedSurface(primary), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(primary->AddAttachedSurface(nullptr), D_DDERR_INVALIDPARAMS);
    D_DDSCAPS2 caps{};
    caps.dwCaps = D_DDSCAPS_BACKBUFFER;
    D_IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), D_DD_OK);
    // Every cap asked must be present: the depth buffer has ZBUFFER and VIDEOMEMORY, so it is
    // found, but not with SYSTEMMEMORY.
    caps.dwCaps = D_DDSCAPS_ZBUFFER | D_DDSCAPS_VIDEOMEMORY;
    D_IDirectDrawSurface7* foundZ = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &foundZ), D_DD_OK);
    EXPECT_EQ(foundZ, z);
    // GetAttachedSurface hands back a reference, given back here; back is kept until the end.
    foundZ->Release();
    caps.dwCaps = D_DDSCAPS_ZBUFFER | D_DDSCAPS_SYSTEMMEMORY;
    EXPECT_EQ(primary->GetAttachedSurface(&caps, &foundZ), D_DDERR_NOTFOUND) << "every cap asked must be there";
    EXPECT_EQ(foundZ, nullptr);
    EXPECT_EQ(primary->GetAttachedSurface(nullptr, &foundZ), D_DDERR_INVALIDPARAMS);

    Seen all, first;
    first.stopAfter = 1;
    // The full walk sees both surfaces; with stopAfter 1 the second walk ends after the first
    // surface, and both walks still return OK.
    ASSERT_EQ(primary->EnumAttachedSurfaces(&all, Collect), D_DD_OK);
    ASSERT_EQ(primary->EnumAttachedSurfaces(&first, Collect), D_DD_OK);
    EXPECT_EQ(primary->EnumAttachedSurfaces(&all, nullptr), D_DDERR_INVALIDPARAMS);
    ASSERT_EQ(all.surfaces.size(), 2u);
    // The back buffer made with the chain comes before the depth buffer attached afterwards.
    EXPECT_EQ(all.surfaces[0], back);
    EXPECT_EQ(all.surfaces[1], z);
    EXPECT_EQ(all.caps[0] & D_DDSCAPS_BACKBUFFER, D_DDSCAPS_BACKBUFFER);
    EXPECT_EQ(all.caps[1] & D_DDSCAPS_ZBUFFER, D_DDSCAPS_ZBUFFER);
    EXPECT_EQ(first.surfaces.size(), 1u);
    D_DDSURFACEDESC2 primaryDesc{};
    primaryDesc.dwSize = sizeof primaryDesc;
    primary->GetSurfaceDesc(&primaryDesc);
    EXPECT_EQ(primaryDesc.ddsCaps.dwCaps & (D_DDSCAPS_PRIMARYSURFACE | D_DDSCAPS_FRONTBUFFER | D_DDSCAPS_FLIP),
              D_DDSCAPS_PRIMARYSURFACE | D_DDSCAPS_FRONTBUFFER | D_DDSCAPS_FLIP);
    // The 16-bit primary's pitch is 640 x 2 = 1280.
    EXPECT_EQ(primaryDesc.lPitch, 1280);

    // Lost with exclusive mode; restored together; the back buffer's
    // memory then holds the marking pattern.
    PlatformDisplayLoseExclusive();
    // Losing exclusive mode loses the back buffer and the video-memory depth buffer; a lost
    // surface hands out no DC, writing null, and the primary cannot flip.
    EXPECT_EQ(back->IsLost(), D_DDERR_SURFACELOST);
    EXPECT_EQ(z->IsLost(), D_DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(back->GetDC(&dc), D_DDERR_SURFACELOST);
    EXPECT_EQ(dc, nullptr);
    EXPECT_EQ(primary->Flip(nullptr, D_DDFLIP_NOVSYNC), D_DDERR_SURFACELOST);
    PlatformDisplayRegainExclusive();
    // Restoring the primary restores its flipping chain, so the back buffer is no longer lost, but
    // the attached depth buffer stays lost until restored on its own.
    ASSERT_EQ(primary->Restore(), D_DD_OK);
    EXPECT_EQ(back->IsLost(), D_DD_OK) << "restored with its primary";
    EXPECT_EQ(z->IsLost(), D_DDERR_SURFACELOST) << "attached surfaces are the owner's to restore";
    // Restoring a surface that is not lost succeeds as well.
    EXPECT_EQ(back->Restore(), D_DD_OK);
    ASSERT_EQ(z->Restore(), D_DD_OK);
    D_DDSURFACEDESC2 lock{};
    lock.dwSize = sizeof lock;
    ASSERT_EQ(z->Lock(nullptr, &lock, 0, nullptr), D_DD_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(lock.lpSurface);
    // The eight bytes compared are the start of the first row and, at 1280 - 8 = 1272 on row 479,
    // the end of the last row, so the pattern covers the whole restored memory.
    const std::uint8_t pattern[8] = {0x1F, 0x1F, 0x1F, 0x1F, 0xF8, 0xF8, 0xF8, 0xF8};
    EXPECT_EQ(std::memcmp(bytes, pattern, 8), 0);
    EXPECT_EQ(std::memcmp(bytes + lock.lPitch * 479 + 1272, pattern, 8), 0);
    z->Unlock(nullptr);
    EXPECT_EQ(primary->Flip(nullptr, D_DDFLIP_NOVSYNC), D_DD_OK);

    // Another mode: the primary no longer fits the screen and cannot be
    // restored into it.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), D_DD_OK);
    EXPECT_EQ(primary->Restore(), D_DDERR_WRONGMODE);
    D_DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(primary->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, &fx), D_DDERR_SURFACELOST);
    // Detaching the depth buffer before the releases; after them no surface is left alive.
    EXPECT_EQ(primary->DeleteAttachedSurface(0, z), D_DD_OK);
    back->Release();
    z->Release();
    primary->Release();
    EXPECT_EQ(PlatformLiveSurfaceCount(), 0);
}

// Copies and fills the system refuses, each with its code, and the
// destination left as it was; busy surfaces (a DC out, a lock under strict
// locks) and flips without exclusive mode. A depth fill writes the depth.
TEST_F(DirectDrawRequests, RefusedCopiesLeaveTheirDestination) {
    D_IDirectDrawSurface7* primary = MakeFullScreenChain(16);
    ASSERT_NE(primary, nullptr);
    // The aggregate sets dwCaps to BACKBUFFER and the other three caps words to zero, since
    // GetAttachedSurface matches every word.
    D_DDSCAPS2 backCaps{D_DDSCAPS_BACKBUFFER, 0, 0, 0};
    D_IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&backCaps, &back), D_DD_OK);
    const DWORD system = D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY;  // never lost
    D_IDirectDrawSurface7* dest = Make(PlainSurfaceDesc(8, 8, system));
    D_IDirectDrawSurface7* source = Make(PlainSurfaceDesc(4, 4, system));
    D_IDirectDrawSurface7* busy = Make(PlainSurfaceDesc(4, 4, system));
    // Made without SYSTEMMEMORY, so it lives in video memory and is lost when the cases below lose
    // exclusive mode.
    D_IDirectDrawSurface7* lost = Make(PlainSurfaceDesc(4, 4, D_DDSCAPS_OFFSCREENPLAIN));
    D_DDSURFACEDESC2 wideDesc = PlainSurfaceDesc(4, 4, system);
    wideDesc.dwFlags |= D_DDSD_PIXELFORMAT;
    // A 32-bit surface, different from the 16-bit surfaces it is copied onto, for the
    // format-mismatch cases.
    wideDesc.ddpfPixelFormat = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
    D_IDirectDrawSurface7* wide = Make(wideDesc);
    D_IDirectDrawSurface7* z = Make(PlainSurfaceDesc(8, 8, D_DDSCAPS_ZBUFFER));
    D_DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // Every pixel of dest becomes 0x1234; after each refused call the loop below checks that all
    // 64 pixels still hold it.
    fx.dwFillColor = 0x1234;
    ASSERT_EQ(dest->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, &fx), D_DD_OK);
    fx.dwFillColor = 0x0F0F;
    ASSERT_EQ(source->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, &fx), D_DD_OK);
    HDC busyDc = nullptr;
    // The DC stays out across all the cases, making busy the busy surface for source, destination,
    // lock and second-DC checks; it is given back only after the loop.
    ASSERT_EQ(busy->GetDC(&busyDc), D_DD_OK);
    // outside runs to x = 5, past the 4-pixel-wide source; inside is the whole 4 x 4 source.
    RECT outside{2, 2, 5, 4}, inside{0, 0, 4, 4};
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT want;
    } cases[] = {
        {"a depth fill of a plain surface",
         [&] { return dest->Blt(nullptr, nullptr, nullptr, D_DDBLT_DEPTHFILL, &fx); }, D_DDERR_INVALIDPARAMS},
        {"a fill without its effects", [&] { return dest->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, nullptr); },
         D_DDERR_INVALIDPARAMS},
        {"a copy without a source", [&] { return dest->Blt(nullptr, nullptr, nullptr, 0, nullptr); },
         D_DDERR_INVALIDPARAMS},
        {"a copy from another format", [&] { return dest->Blt(nullptr, wide, nullptr, 0, nullptr); },
         D_DDERR_INVALIDPIXELFORMAT},
        {"a fast copy from another format", [&] { return dest->BltFast(0, 0, wide, nullptr, 0); },
         D_DDERR_INVALIDPIXELFORMAT},
        {"a copy from a surface with its DC out", [&] { return dest->Blt(nullptr, busy, nullptr, 0, nullptr); },
         D_DDERR_SURFACEBUSY},
        {"a fast copy from a surface with its DC out", [&] { return dest->BltFast(0, 0, busy, nullptr, 0); },
         D_DDERR_SURFACEBUSY},
        {"a copy onto a surface with its DC out", [&] { return busy->Blt(nullptr, source, nullptr, 0, nullptr); },
         D_DDERR_SURFACEBUSY},
        {"a fast copy past the largest side", [&] { return dest->BltFast(16385, 0, source, nullptr, 0); },
         D_DDERR_INVALIDRECT},
        {"a fast copy at a negative place", [&] { return dest->BltFast(0, 0x80000000u, source, nullptr, 0); },
         D_DDERR_INVALIDRECT},
        {"a fast copy of a rectangle outside its source",
         [&] { return dest->BltFast(0, 0, source, &outside, 0); }, D_DDERR_INVALIDRECT},
        {"a copy of a rectangle outside its source",
         [&] { return dest->Blt(&inside, source, &outside, 0, nullptr); }, D_DDERR_INVALIDRECT},
        {"a copy from a lost surface", [&] {
             // The cases run in order and share state: exclusive mode is lost and regained here,
             // so the video-memory surfaces are lost from now on, which the next case also relies
             // on.
             PlatformDisplayLoseExclusive();
             PlatformDisplayRegainExclusive();
             return dest->Blt(nullptr, lost, nullptr, 0, nullptr);
         }, D_DDERR_SURFACELOST},
        {"a fast copy from a lost surface", [&] { return dest->BltFast(0, 0, lost, nullptr, 0); },
         D_DDERR_SURFACELOST},
        {"a lock with the DC out", [&] {
             D_DDSURFACEDESC2 d{};
             d.dwSize = sizeof d;
             return busy->Lock(nullptr, &d, 0, nullptr);
         }, D_DDERR_SURFACEBUSY},
        {"a second DC", [&] {
             HDC second = nullptr;
             return busy->GetDC(&second);
         }, D_DDERR_SURFACEBUSY},
        {"a DC while locked", [&] {
             D_DDSURFACEDESC2 d{};
             d.dwSize = sizeof d;
             dest->Lock(nullptr, &d, 0, nullptr);
             HDC dc = nullptr;
             const HRESULT hr = dest->GetDC(&dc);
             dest->Unlock(nullptr);
             return hr;
         }, D_DDERR_SURFACEBUSY},
        {"a DC given back to the wrong surface", [&] { return dest->ReleaseDC(busyDc); }, D_DDERR_INVALIDPARAMS},
        {"an unlock of what is not locked", [&] { return dest->Unlock(nullptr); }, D_DDERR_NOTLOCKED},
        {"a flip with the back buffer's DC out", [&] {
             // The back buffer and primary were lost by the earlier case, so they are restored
             // first; otherwise the flip would report a lost surface instead of the busy DC.
             back->Restore();
             primary->Restore();
             HDC dc = nullptr;
             back->GetDC(&dc);
             const HRESULT hr = primary->Flip(nullptr, D_DDFLIP_NOVSYNC);
             back->ReleaseDC(dc);
             return hr;
         }, D_DDERR_SURFACEBUSY},
        {"a flip of a locked primary under strict locks", [&] {
             // Only with strictLocks set does a locked primary refuse to flip; the knob is reset
             // before returning so later cases see the default.
             PlatformDisplayKnobsRef().strictLocks = true;
             D_DDSURFACEDESC2 d{};
             d.dwSize = sizeof d;
             primary->Lock(nullptr, &d, 0, nullptr);
             const HRESULT hr = primary->Flip(nullptr, D_DDFLIP_NOVSYNC);
             primary->Unlock(nullptr);
             PlatformDisplayKnobsRef().strictLocks = false;
             return hr;
         }, D_DDERR_SURFACEBUSY},
        {"a flip of the back buffer", [&] { return back->Flip(nullptr, D_DDFLIP_NOVSYNC); }, D_DDERR_NOTFLIPPABLE},
        {"a flip without exclusive mode", [&] {
             // Dropping to the normal level is last in the table because it takes exclusive mode
             // away from everything that follows.
             dd->SetCooperativeLevel(FakeWindow(), D_DDSCL_NORMAL);
             return primary->Flip(nullptr, D_DDFLIP_NOVSYNC);
         }, D_DDERR_NOEXCLUSIVEMODE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.want);
        D_DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        // Each 16-bit pixel is read at y * pitch + x * 2 and counted if it differs from the fill;
        // dest is in system memory, so the lost-surface cases do not stop this lock.
        ASSERT_EQ(dest->Lock(nullptr, &d, 0, nullptr), D_DD_OK);
        int changed = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint16_t v;
                std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
                changed += v != 0x1234;
            }
        dest->Unlock(nullptr);
        EXPECT_EQ(changed, 0);
    }
    EXPECT_EQ(busy->ReleaseDC(busyDc), D_DD_OK);
    // A DC can be given back only once; the second ReleaseDC is refused.
    EXPECT_EQ(busy->ReleaseDC(busyDc), D_DDERR_INVALIDPARAMS) << "given back once";
    // A depth fill writes the depth value into every sample.
    fx.dwFillDepth = 0xBEEF;
    // The depth buffer was lost with the other video-memory surfaces and must be restored before
    // it can be filled.
    ASSERT_EQ(z->Restore(), D_DD_OK);
    ASSERT_EQ(z->Blt(nullptr, nullptr, nullptr, D_DDBLT_DEPTHFILL, &fx), D_DD_OK);
    D_DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(z->Lock(nullptr, &d, 0, nullptr), D_DD_OK);
    std::uint16_t corner = 0;
    // Row 7 at byte 14, that is pixel 7 x 2 bytes, is the last 16-bit sample of the 8 x 8 buffer.
    std::memcpy(&corner, static_cast<std::uint8_t*>(d.lpSurface) + 7 * d.lPitch + 14, 2);
    EXPECT_EQ(corner, 0xBEEF);
    z->Unlock(nullptr);
    for (D_IDirectDrawSurface7* s : {z, wide, lost, busy, source, dest, back, primary}) s->Release();
}

// A surface holds its clipper and palette until it goes; the primary's
// palette stops colouring the screen when the primary goes.
TEST_F(DirectDrawRequests, SurfacesLetGoOfWhatTheyHold) {
    // Counting live COM objects before anything is made lets the end check show that the clipper
    // and both palettes were freed.
    const int objects = PlatformLiveComObjectCount();
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), D_DDSCL_EXCLUSIVE | D_DDSCL_FULLSCREEN), D_DD_OK);
    // An 8-bit mode, because a palette is taken only by a palette-indexed surface.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 8, 0, 0), D_DD_OK);
    D_DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = D_DDSD_CAPS;
    // A primary asked for without FLIP or COMPLEX is made alone, with no back buffer and no FLIP
    // or FRONTBUFFER caps.
    desc.ddsCaps.dwCaps = D_DDSCAPS_PRIMARYSURFACE;
    D_IDirectDrawSurface7* primary = Make(desc);
    D_DDSCAPS2 caps{};
    ASSERT_EQ(primary->GetCaps(&caps), D_DD_OK);
    EXPECT_EQ(caps.dwCaps, D_DDSCAPS_PRIMARYSURFACE | D_DDSCAPS_VIDEOMEMORY | D_DDSCAPS_LOCALVIDMEM) << "no chain";
    PALETTEENTRY entries[256] = {};
    entries[9] = {9, 8, 7, 0};
    D_IDirectDrawPalette* palette = nullptr;
    D_IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreatePalette(D_DDPCAPS_8BIT, entries, &palette, nullptr), D_DD_OK);
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), D_DD_OK);
    PALETTEENTRY read{};
    ASSERT_EQ(palette->GetEntries(0, 9, 1, &read), D_DD_OK);
    EXPECT_EQ(read.peRed, 9) << "made with the entries given";
    EXPECT_EQ(read.peBlue, 7);
    ASSERT_EQ(primary->SetPalette(palette), D_DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), D_DD_OK);
    // Release returns 1 for each, so after it the primary holds the only reference to both.
    EXPECT_EQ(palette->Release(), 1u);
    EXPECT_EQ(clipper->Release(), 1u);
    std::uint32_t shown[256];
    PlatformFramebufferPalette(shown);
    // From the entry {9, 8, 7}, the shown value fits red in bits 16-23, green in 8-15 and blue in
    // 0-7.
    EXPECT_EQ(shown[9], 0x090807u);
    // Replaced by another palette: the old one is let go of, the new one shown.
    D_IDirectDrawPalette* other = nullptr;
    entries[9] = {1, 1, 1, 0};
    ASSERT_EQ(dd->CreatePalette(D_DDPCAPS_8BIT, entries, &other, nullptr), D_DD_OK);
    // Keeps the first palette alive after SetPalette below gives back the primary's reference to
    // it, so it can still be changed and checked.
    palette->AddRef();
    ASSERT_EQ(primary->SetPalette(other), D_DD_OK);
    PlatformFramebufferPalette(shown);
    EXPECT_EQ(shown[9], 0x010101u);
    const PALETTEENTRY red{255, 0, 0, 0};
    ASSERT_EQ(palette->SetEntries(0, 9, 1, &red), D_DD_OK);
    PlatformFramebufferPalette(shown);
    EXPECT_EQ(shown[9], 0x010101u) << "the palette taken off no longer colours the screen";
    // The count reaching 0 confirms that replacing the palette gave back the primary's reference.
    EXPECT_EQ(palette->Release(), 0u);
    // Releasing the primary gives back its references to the second palette and the clipper; the
    // second palette survives only through the test's reference.
    EXPECT_EQ(primary->Release(), 0u);
    ASSERT_EQ(other->SetEntries(0, 9, 1, &red), D_DD_OK);
    PlatformFramebufferPalette(shown);
    EXPECT_EQ(shown[9], 0x010101u) << "nor does the palette of a primary that is gone";
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(PlatformLiveComObjectCount(), objects) << "clipper and palettes went with the surface";
}

// Off the main thread a wait for the blank follows the clock as others move
// it, and gives up after 100 ms of real time when the clock stands still.
// The wait never takes more than those 100 ms, and a machine busy with other
// work may hold either thread longer: a wait that gave up while the clock
// moved is tried again, a few times.
TEST_F(DirectDrawRequests, WaitsOffTheMainThreadFollowTheClockOrGiveUp) {
    // Shared with the waiter thread; result stays -1 until a wait has ended, and the loop needs a
    // 1.
    std::atomic<int> result{-1}, line{-1};
    // Up to 10 attempts, ending as soon as one wait reaches the blank.
    for (int attempt = 0; attempt < 10 && result != 1; ++attempt) {
        PlatformResetVirtualClock();
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            // True when the wait reached the start of a blank, false when it gave up.
            result = PlatformWaitVerticalBlankStart() ? 1 : 0;
            line = PlatformScanLine();  // off the main thread a read does not move the clock
            done = true;
        });
        // The clock is moved on by this thread: first to 10 ms, before the
        // blank (a wait that ended there would read a line of the picture),
        // then to just past the blank's start (15237 us into the period that
        // began at 999960 us). A waiter that first read the clock after that
        // aims at a later blank, so the clock then moves on one 16666 us
        // period at a time, always to just past a blank, until the waiter
        // has seen one.
        PlatformAdvanceVirtualClock(10'000);
        // Gives the waiter time to start waiting before the clock reaches the blank.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        PlatformAdvanceVirtualClock(5'300);
        // At most 40 steps of 2 ms, about 80 ms, which stays below the wait's 100 ms limit; done
        // is checked again before each move so the clock stops once the waiter has returned.
        for (int step = 0; step < 40 && !done; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!done) PlatformAdvanceVirtualClock(16'666);
        }
        waiter.join();
    }
    EXPECT_EQ(result, 1);
    // 480 is the first line after the picture, so the line read after the wait lies in the blank's
    // first few lines.
    EXPECT_GE(line, 480) << "not before the blank";
    EXPECT_LE(line, 484);
    // Nothing moves the clock now, so this wait gives up after its 100 ms and reports false.
    std::thread stalled([&] { result = PlatformWaitVerticalBlankStart() ? 1 : 0; });
    stalled.join();
    EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

// Requests the system refuses for their form: descriptions and fill
// parameters without their size, mode flags other than the VGA mode's.
// Failures on demand: surfaces refused after a count, attachments refused.
// Overlays only in the format the hardware takes. The GDI surface flipped
// back to the front only when a flip left it behind.
TEST_F(DirectDrawRequests, StrictFormsFailuresOnDemandOverlaysAndTheGdiSurface) {
    D_IDirectDrawSurface7* primary = MakeFullScreenChain();
    ASSERT_NE(primary, nullptr);
    D_IDirectDrawSurface7* plain = Make(PlainSurfaceDesc(8, 8, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY));
    ASSERT_NE(plain, nullptr);
    D_DDSURFACEDESC2 desc{};
    // With dwSize left at 0, describing a surface or the display mode is refused.
    EXPECT_EQ(plain->GetSurfaceDesc(&desc), D_DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->GetDisplayMode(&desc), D_DDERR_INVALIDPARAMS);
    D_DDBLTFX fx{};
    // A fill whose effects structure has no size is refused, and the same fill succeeds once
    // dwSize is set.
    EXPECT_EQ(plain->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, &fx), D_DDERR_INVALIDPARAMS);
    fx.dwSize = sizeof fx;
    EXPECT_EQ(plain->Blt(nullptr, nullptr, nullptr, D_DDBLT_COLORFILL, &fx), D_DD_OK);
    const struct {
        DWORD width, height, bits, flags;
        HRESULT result;
    } modes[] = {{640, 480, 16, 1, D_DDERR_INVALIDMODE}, {640, 480, 16, 2, D_DDERR_INVALIDPARAMS},
                 {320, 200, 8, 3, D_DDERR_INVALIDPARAMS}, {640, 480, 16, 0, D_DD_OK}};
    for (const auto& m : modes) EXPECT_EQ(dd->SetDisplayMode(m.width, m.height, m.bits, 0, m.flags), m.result) << m.flags;
    // The last row sets the same 640 x 480 x 16 mode, so the lost primary can be restored into it.
    ASSERT_EQ(primary->Restore(), D_DD_OK);

    PlatformDisplayKnobs& knobs = PlatformDisplayKnobsRef();
    // One more surface may be made, then every creation fails with OUTOFMEMORY; trying twice shows
    // the refusal lasts, and -1 turns the count off again.
    knobs.surfacesBeforeRefusal = 1;
    D_IDirectDrawSurface7* made = Make(PlainSurfaceDesc(4, 4, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY));
    D_DDSURFACEDESC2 small = PlainSurfaceDesc(4, 4, D_DDSCAPS_OFFSCREENPLAIN | D_DDSCAPS_SYSTEMMEMORY);
    D_IDirectDrawSurface7* refused = nullptr;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(dd->CreateSurface(&small, &refused, nullptr), D_DDERR_OUTOFMEMORY);
    EXPECT_EQ(refused, nullptr);
    knobs.surfacesBeforeRefusal = -1;
    // While set, finding an attached surface reports NOTFOUND and attaching reports
    // CANNOTATTACHSURFACE, even for the back buffer made with the chain.
    knobs.refuseAttachments = true;
    D_DDSCAPS2 backCaps{D_DDSCAPS_BACKBUFFER, 0, 0, 0};
    D_IDirectDrawSurface7* back = nullptr;
    EXPECT_EQ(primary->GetAttachedSurface(&backCaps, &back), D_DDERR_NOTFOUND);
    EXPECT_EQ(plain->AddAttachedSurface(made), D_DDERR_CANNOTATTACHSURFACE);
    knobs.refuseAttachments = false;
    // Setting any of the three further caps words to 1 makes the back buffer no longer match,
    // since every word asked must be matched.
    for (DWORD D_DDSCAPS2::*word : {&D_DDSCAPS2::dwCaps2, &D_DDSCAPS2::dwCaps3, &D_DDSCAPS2::dwCaps4}) {
        D_DDSCAPS2 more = backCaps;
        more.*word = 1;
        EXPECT_EQ(primary->GetAttachedSurface(&more, &back), D_DDERR_NOTFOUND);
    }
    ASSERT_EQ(primary->GetAttachedSurface(&backCaps, &back), D_DD_OK);
    back->Release();
    made->Release();

    constexpr DWORD kYuy2 = 0x32595559;
    D_DDCAPS caps{};
    caps.dwSize = sizeof caps;
    // The stretch limits set on the knobs are what GetCaps reports.
    knobs.minOverlayStretch = 100;
    knobs.maxOverlayStretch = 3000;
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), D_DD_OK);
    EXPECT_EQ(caps.dwMinOverlayStretch, 100u);
    EXPECT_EQ(caps.dwMaxOverlayStretch, 3000u);
    // Builds a 16 x 16 video-memory overlay description with either the given four-character code
    // or, when rgb is not null, that RGB format.
    auto overlay = [](DWORD fourCC, const D_DDPIXELFORMAT* rgb) {
        D_DDSURFACEDESC2 d = PlainSurfaceDesc(16, 16, D_DDSCAPS_OVERLAY | D_DDSCAPS_VIDEOMEMORY);
        d.dwFlags |= D_DDSD_PIXELFORMAT;
        if (rgb != nullptr) {
            d.ddpfPixelFormat = *rgb;
        } else {
            d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
            d.ddpfPixelFormat.dwFlags = D_DDPF_FOURCC;
            d.ddpfPixelFormat.dwFourCC = fourCC;
        }
        return d;
    };
    const D_DDPIXELFORMAT rgb565 = Rgb(16, 0xF800, 0x07E0, 0x001F);
    const struct {
        DWORD knobFourCC;
        PlatformPixelLayout knobLayout;
        bool system;
        D_DDSURFACEDESC2 desc;
        HRESULT result;
        DWORD memory;
    } overlays[] = {
        {0, {}, false, overlay(kYuy2, nullptr), D_DDERR_NOOVERLAYHW, 0},
        {kYuy2, {}, false, overlay(kYuy2, nullptr), D_DD_OK, D_DDSCAPS_VIDEOMEMORY},
        {kYuy2, {}, true, overlay(kYuy2, nullptr), D_DD_OK, D_DDSCAPS_SYSTEMMEMORY},
        {kYuy2, {}, false, overlay(kYuy2 + 1, nullptr), D_DDERR_INVALIDPIXELFORMAT, 0},
        {kYuy2, {}, false, overlay(0, &rgb565), D_DDERR_INVALIDPIXELFORMAT, 0},
        {0, kLayout565, false, overlay(0, &rgb565), D_DD_OK, D_DDSCAPS_VIDEOMEMORY},
        {0, kLayout555, false, overlay(0, &rgb565), D_DDERR_INVALIDPIXELFORMAT, 0},
        {kYuy2, {}, false, PlainSurfaceDesc(16, 16, D_DDSCAPS_OVERLAY), D_DDERR_INVALIDPARAMS, 0},
    };
    for (const auto& o : overlays) {
        SCOPED_TRACE(testing::Message() << std::hex << o.knobFourCC << " " << o.knobLayout.redMask << " " << o.result);
        knobs.overlayFourCC = o.knobFourCC;
        knobs.overlayLayout = o.knobLayout;
        knobs.overlaysInSystemMemory = o.system;
        D_DDSURFACEDESC2 d = o.desc;
        D_IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), o.result);
        // A refused creation leaves s null and has nothing to inspect.
        if (s == nullptr) continue;
        D_DDSCAPS2 got{};
        s->GetCaps(&got);
        EXPECT_EQ(got.dwCaps & (D_DDSCAPS_OVERLAY | D_DDSCAPS_VIDEOMEMORY | D_DDSCAPS_SYSTEMMEMORY),
                  D_DDSCAPS_OVERLAY | o.memory);
        D_DDPIXELFORMAT pf{};
        s->GetPixelFormat(&pf);
        // The reported code equals the knob's, 0 for the RGB overlay, and the FOURCC flag is
        // present only when a code is.
        EXPECT_EQ(pf.dwFourCC, o.knobFourCC);
        EXPECT_EQ(pf.dwFlags & D_DDPF_FOURCC, o.knobFourCC != 0 ? D_DDPF_FOURCC : 0u);
        s->Release();
    }

    // Flipped once, the GDI surface is behind: flipped back, shown once.
    const struct {
        int flips, shown;
    } gdi[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    for (const auto& g : gdi) {
        for (int i = 0; i < g.flips; ++i) ASSERT_EQ(primary->Flip(nullptr, D_DDFLIP_WAIT | D_DDFLIP_NOVSYNC), D_DD_OK);
        // Clearing after the flips counts only the frames FlipToGDISurface itself presents.
        frames.clear();
        EXPECT_EQ(dd->FlipToGDISurface(), D_DD_OK);
        EXPECT_EQ(static_cast<int>(frames.size()), g.shown) << g.flips;
        frames.clear();
        EXPECT_EQ(dd->FlipToGDISurface(), D_DD_OK);
        EXPECT_TRUE(frames.empty()) << "in front already";
    }
    plain->Release();
    primary->Release();
    // With the primary released there is nothing to flip, and the call still succeeds.
    EXPECT_EQ(dd->FlipToGDISurface(), D_DD_OK) << "no primary: nothing to flip";
}

}  // namespace
