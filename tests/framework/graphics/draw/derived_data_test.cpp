// Every way a software-held graphic's pixels change leaves a later keyed draw
// of it as the same draw of a fresh graphic holding its pixels (no stale run
// table or premultiplied copy), on both roads at 16 and 32 bits.
#include "framework/graphics/draw/draw_ops_fixture.h"
#include "graphics/draw/graph_load.h"
#include "graphics/draw/mask.h"
#include "graphics/image/base_image.h"

using namespace draw_test;

namespace {

// Each parameter pair sets whether video memory creation fails and the screen depth; the helpers
// reach a graphic's software pixels and compare its keyed draw with the keyed draw of a fresh
// copy.
class DerivedDataTest : public DrawOpsTest, public testing::WithParamInterface<std::pair<bool, int>> {
protected:
    // The framework is ended before the base fixture tears down, and the software-screen flags are
    // cleared so the next parameter starts with them unset.
    void TearDown() override {
        ApiEndFramework();
        DrawOpsTest::TearDown();
        g_ScreenDevice.softwareOnly = g_ScreenDevice.screenMemImg = g_ScreenColorInfo.screenIsMemImg = 0;
    }
    // System memory is forced before creating, so every graphic made here has a software image
    // that Image can reach.
    static HandleId Graph(int w, int h, int alpha) {
        g_DrawState.createSystemMemory = 1;
        return CreateGraphWithSurfaces(w, h, 0, alpha, 0);
    }
    // Follows the graphic's first storage handle to its surface, then to that surface's data,
    // whose software image holds the pixels.
    static MEMIMG& Image(HandleId g) {
        return LookupSurfaceData(LookupSurface2D(LookupGraph(g)->storageHandles[0])->surfaceData)->memImg;
    }
    // Rows are copied without their pitch padding, so two images of the same size compare equal
    // exactly when their visible pixels do.
    static std::vector<std::uint8_t> Pixels(HandleId g) {
        const MEMIMG& m = Image(g);
        std::vector<std::uint8_t> out;
        for (const std::uint8_t* row = m.pixels; row < m.pixels + m.height * m.pitch; row += m.pitch)
            out.insert(out.end(), row, row + m.width * m.colorFormat->bytesPerPixel);
        return out;
    }
    // Paints the whole 80 by 64 capture graphic one flat colour, draws g over it keyed at (5, 4),
    // and returns the capture's pixels; return codes are or-ed, so any failure shows as non-zero.
    std::vector<std::uint8_t> KeyedDraw(HandleId g) {
        EXPECT_EQ(ApiSelectDrawTarget(capture_), 0);
        EXPECT_EQ(ApiPaintBox(0, 0, 80, 64, ApiMakeColorCode(0x30, 0x60, 0x90), 1) | ApiBlitGraph(5, 4, g, 1), 0);
        ApiSelectDrawTarget(kDrawTargetBack);
        return Pixels(capture_);
    }
    // The keyed draw of a fresh graphic given the same pixels row by row.
    std::vector<std::uint8_t> FreshDraw(HandleId g, int alpha) {
        const MEMIMG& from = Image(g);
        const HandleId fresh = Graph(from.width, from.height, alpha);
        // Copying pitch times height bytes relies on the fresh graphic having the same pitch; both
        // come from Graph with the same size and alpha.
        std::memcpy(Image(fresh).pixels, from.pixels, static_cast<std::size_t>(from.pitch) * from.height);
        std::vector<std::uint8_t> drawn = KeyedDraw(fresh);
        ApiReleaseGraph(fresh, 0);
        return drawn;
    }
    HandleId capture_ = kNoHandle;
};

TEST_P(DerivedDataTest, KeyedDrawsFollowEveryWayThePixelsChange) {
    PlatformDisplayKnobsRef().videoMemoryFails = GetParam().first;
    ASSERT_EQ(ApplyScreenMode(640, 480, GetParam().second, 0, -1), 0);
    Start();
    // Confirms the parameter took effect: failing video memory is expected to leave the screen a
    // software image.
    ASSERT_EQ(IsScreenMemImg(), GetParam().first ? 1 : 0);
    capture_ = Graph(80, 64, 0);
    const HandleId other = Graph(20, 12, 0);
    MEMIMG& o = Image(other);
    // Every third pixel of the 20 by 12 source, two bytes each, gets 0x5A, so blits of it leave a
    // visible pattern.
    for (int i = 0; i < 20 * 12; i += 3) std::memset(o.pixels + i / 20 * o.pitch + i % 20 * 2, 0x5A, 2);
    ASSERT_EQ(CreateMaskScreen(), 0);
    std::vector<std::uint8_t> maskBytes(640 * 480);
    // Four of every seven mask bytes are set, giving a striped mask for the masked box way.
    for (std::size_t i = 0; i < maskBytes.size(); ++i) maskBytes[i] = i % 7 < 4 ? 0xFF : 0;
    const HandleId mask = MakeMask(640, 480);
    // The mask is drawn onto the mask screen and its handle freed at once; SetMaskActive later
    // works from the mask screen.
    ASSERT_EQ(SetMaskData(mask, maskBytes.data(), 640) | DrawMask(0, 0, mask, 0) | FreeMaskHandle(mask), 0);
    GraphImage picture{}, whole{};
    ASSERT_EQ(CreateBaseImage(30, 20, &picture) | FillBaseImage(&picture, 200, 100, 50, 255), 0);
    ASSERT_EQ(CreateBaseImage(64, 40, &whole), 0);
    const ColorCode white = ApiMakeColorCode(255, 255, 255), key = 0;

    for (int alpha : {0, 1}) {
        // part is made from graph, so draws into it are expected to land in graph's pixels.
        const HandleId graph = Graph(64, 40, alpha), part = MakePartGraph(10, 6, 40, 30, graph);
        ASSERT_GE(part, 0);
        const HandleId surface = LookupGraph(graph)->storageHandles[0];
        const HandleId data = LookupSurface2D(surface)->surfaceData;
        // Writes the w by h corner of image into the surface at (at, at / 2); at 20 the picture
        // lands at (20, 10).
        const auto Write = [&](const GraphImage& image, int w, int h, int at) {
            return WriteImageToSurface2D(&image, nullptr, RECT{0, 0, w, h}, at, at / 2, surface, 0);
        };
        // Wraps a draw so it goes to target and the back buffer is selected again afterwards, as
        // KeyedDraw expects.
        const auto into = [](HandleId target, std::function<int()> draw) {
            return [=] { return ApiSelectDrawTarget(target) | draw() | ApiSelectDrawTarget(kDrawTargetBack); };
        };
        // What each way does, and whether it changes the pixels of an image without alpha.
        const std::tuple<const char*, std::function<int()>, bool> ways[] = {
            {"a whole write", [&] { return FillBaseImage(&whole, 90, 0, 0, 255) | Write(whole, 64, 40, 0); }, true},
            {"a part write", [&] { return Write(picture, 30, 20, 20); }, true},
            {"a lock", [&] {
                 int pitch = 0;
                 void* p = nullptr;
                 const ColorFormatDesc* f = nullptr;
                 const int locked = LockSurfaceData(data, &pitch, &p, 0, nullptr, &f);
                 // Overwrites four whole rows from row 9 through the pointer the lock returned,
                 // without any drawing call.
                 if (p != nullptr) std::memset(static_cast<std::uint8_t*>(p) + 9 * pitch, 0x77, 4u * pitch);
                 return locked | UnlockSurfaceData(data);
             }, true},
            {"a fill", [&] { return FillSurfaceDataColor(data, 10, 200, 30, 255); }, true},
            {"a clear", into(graph, [] { return ApiClearDrawTarget(); }), true},
            {"a box", into(graph, [&] { return ApiPaintBox(3, 3, 33, 23, key, 1); }), true},
            {"a blit", into(graph, [&] { return ApiBlitGraph(7, 9, other, 0); }), true},
            {"a stretched blit", into(graph, [&] { return ApiStretchBlitGraph(0, 0, 50, 30, other, 0); }), true},
            {"a turned blit", into(graph, [&] { return ApiRotateBlitGraph(30, 20, 1.5, 0.7, other, 0, 0); }), true},
            {"text", into(graph, [&] { return ApiDrawTextFormatted(2, 4, white, "Kelvo 1700"); }), true},
            {"a box through the mask",
             into(graph, [&] { return SetMaskActive(1) | ApiPaintBox(0, 0, 64, 40, white, 1) | SetMaskActive(0); }),
             true},
            {"a blit into its part", into(part, [&] { return ApiBlitGraph(2, 3, other, 0); }), true},
            {"text into its part", into(part, [&] { return ApiDrawTextFormatted(1, 2, white, "Kelvo 1700"); }), true},
            {"a copy of the screen",
             [&] {
                 // The white box lies inside the copied 64 by 40 region, so the copy brings in
                 // something besides the background.
                 return ApiPaintBox(110, 110, 130, 120, white, 1) |
                        CopyDrawScreenToSurface2D(100, 100, 164, 140, LookupGraph(graph));
             },
             true},
            {"a restore", [] { return RestoreAllGraphs(); }, false},
            {"a device loss", [] { return RecoverGraphicsAfterDeviceLoss(); }, false},
        };
        // Every way starts from the same keyed picture, so the derived data is built just before
        // the change and any of it left stale shows in the second comparison.
        for (const auto& [what, change, changes] : ways) {
            SCOPED_TRACE(testing::Message() << what << (alpha ? ", with alpha" : ""));
            // Keyed stripes written whole, drawn keyed: the derived data is built.
            FillBaseImage(&whole, 20, 100, 150, 255);
            // The key is zero, so each row's 60 zeroed bytes, starting 9 bytes further along on
            // each row and repeating every five rows, become transparent stripes.
            for (int y = 0; y < 40; ++y) std::memset(whole.pixels + y * whole.pitch + y % 5 * 9, 0, 60);
            ASSERT_EQ(Write(whole, 64, 40, 0), 0);
            ASSERT_EQ(KeyedDraw(graph), FreshDraw(graph, alpha));
            // Kept to show below that the change really altered the pixels, so equal draws are not
            // trivially equal.
            const std::vector<std::uint8_t> before = Pixels(graph);
            ASSERT_EQ(change(), 0);
            EXPECT_EQ(KeyedDraw(graph), FreshDraw(graph, alpha));
            // The renderer draws nothing into an image with alpha; software
            // images outlive a device loss.
            if (alpha == 0 && changes) {
                EXPECT_TRUE(Pixels(graph) != before);
            }
        }
        ApiReleaseGraph(part, 0);
        ApiReleaseGraph(graph, 0);
    }
    ReleaseBaseImage(&picture);
    ReleaseBaseImage(&whole);
}

// Both roads, software screen or not, at each of the two depths.
INSTANTIATE_TEST_SUITE_P(Roads, DerivedDataTest,
                         testing::Values(std::pair{true, 16}, std::pair{true, 32}, std::pair{false, 16},
                                         std::pair{false, 32}));

}  // namespace
