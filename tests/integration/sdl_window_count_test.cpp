// The game makes one X window from its start to the title on every kind of X
// display, each an X server of its own: with OpenGL (GLX), where OpenGL must
// draw; without; and with OpenGL that loads but gives no context (indirect
// GLX only, as over ssh or on a nested server; Mesa's driver missing), that
// gives a context naming no renderer (indirect GLX the server makes, which
// draws nothing), or that SDL_RENDER_DRIVER turns down, where the window is
// drawn in software (Xlib's default answer to the X errors OpenGL meets
// there ends the process). A window made anew before it is shown loses
// whatever had learned the first (a close sent to it), and lives too briefly
// for a close test to be sure to catch it. On an 8-bit display, which
// neither renderer can draw on, the start fails, said once. Run with the
// window tests (under xvfb-run); skipped without a display or without Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "integration/support/game_process.h"
#include "integration/support/x_server.h"
#include "support/temp_dir.h"

namespace {

struct DisplayKind {
    const char* name;
    bool glx;
    const char* variable;  // set for the game: "NAME=value", or null
    int openGl;            // the counters file's "opengl": 1 OpenGL draws, 0 software
    bool indirectGlx = false;     // the server makes indirect contexts (+iglx)
    const char* said = nullptr;  // why OpenGL does not draw, on standard error
};

bool HaveXvfb() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

// How often `line` occurs in `text`.
int Occurrences(const std::string& text, const std::string& line) {
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

std::string MemoryMap(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

TEST(SdlWindowCount, TheGameMakesOneWindowFromItsStartToTheTitle) {
    if (!HaveXvfb()) GTEST_SKIP() << "no display or no Xvfb";
    TempDir folder;
    ASSERT_EQ(std::system((std::string(KELVO_DATAGEN_PATH) + " " + folder.str() + " >/dev/null").c_str()), 0);
    const std::string counters = folder.str() + "/counters";
    const std::string errors = folder.str() + "/errors";
    const DisplayKind kinds[] = {
        {"with GLX", true, nullptr, 1},
        {"without GLX", false, nullptr, 0},
        {"indirect GLX only", true, "LIBGL_ALWAYS_INDIRECT=1", 0},
        {"indirect GLX naming no renderer", true, "LIBGL_ALWAYS_INDIRECT=1", 0, true, "names no renderer"},
        {"no Mesa driver", true, "LIBGL_DRIVERS_PATH=/nonexistent", 0},
        {"software asked for", true, "SDL_RENDER_DRIVER=software", 0}};
    for (const DisplayKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        xserver::XServer server(kind.glx, 24, kind.indirectGlx);
        ASSERT_TRUE(server.started());
        xserver::WindowWatch watch(server.name());
        ASSERT_TRUE(watch.opened());
        std::remove(counters.c_str());
        std::string variable = kind.variable != nullptr ? kind.variable : "";
        if (!variable.empty()) putenv(variable.data());  // the game inherits it
        const pid_t game = gameprocess::Start(folder.str(), server.name(), counters, errors);
        if (!variable.empty()) unsetenv(variable.substr(0, variable.find('=')).c_str());
        ASSERT_GT(game, 0);
        const bool title = gameprocess::WaitForTitle(game, counters);
        const unsigned long shown = watch.MappedWindowOf(game);
        const std::string map = MemoryMap(game);
        // SDL's look at the OpenGL library makes and drops a 32 x 32 window
        // of its own; every other window is one the game's could have been.
        std::vector<unsigned long> windows;
        std::string ids;
        for (const xserver::MadeWindow& w : watch.Made()) {
            char id[64];
            std::snprintf(id, sizeof id, " 0x%lx (%d x %d)", w.id, w.width, w.height);
            ids += id;
            if (w.width != 32 || w.height != 32) windows.push_back(w.id);
        }
        std::printf("%s: windows made up to the title:%s\n", kind.name, ids.c_str());
        gameprocess::WaitForEnd(game, 0);
        watch.Close();
        ASSERT_TRUE(title) << "the game reached the title";
        EXPECT_EQ(gameprocess::Counter(counters, "opengl"), kind.openGl) << "1: drawn through OpenGL";
        EXPECT_EQ(windows.size(), 1u);
        EXPECT_NE(shown, 0u);
        if (!windows.empty()) {
            EXPECT_EQ(windows.front(), shown) << "the window shown is the one made first";
        }
        if (variable == "SDL_RENDER_DRIVER=software") {
            EXPECT_EQ(map.find("libGL"), std::string::npos) << "no OpenGL library loaded";
        }
        if (kind.said != nullptr) {
            const std::string said = gameprocess::Contents(errors);
            EXPECT_EQ(Occurrences(said, "kelvo: OpenGL cannot draw the window"), 1) << said;
            EXPECT_NE(said.find(kind.said), std::string::npos) << said;
        }
    }
}

// An 8-bit display (Xvfb's: 3:3:2 bits, blue highest, a layout SDL has no
// pixel format for) gives neither OpenGL nor SDL's software renderer: the
// game makes no window it cannot draw in, says so once and ends as a start
// that fails, before it presents a frame. It never runs on in a black window.
// Made to use the display's colour-mapped visual, SDL cannot start at all:
// said once too.
TEST(SdlWindowCount, OnAnEightBitDisplayTheStartFailsSaidOnce) {
    if (!HaveXvfb()) GTEST_SKIP() << "no display or no Xvfb";
    TempDir folder;
    ASSERT_EQ(std::system((std::string(KELVO_DATAGEN_PATH) + " " + folder.str() + " >/dev/null").c_str()), 0);
    const std::string counters = folder.str() + "/counters", errors = folder.str() + "/errors";
    xserver::XServer server(true, 8);
    ASSERT_TRUE(server.started());
    const unsigned long pseudoColor = xserver::PseudoColorVisual(server.name(), 8);
    ASSERT_NE(pseudoColor, 0u);
    struct Case {
        unsigned long visual;  // SDL_VIDEO_X11_VISUALID, 0 for none
        const char* said;
    };
    for (const Case& c : {Case{0, "kelvo: this display cannot be drawn on"},
                          Case{pseudoColor, "kelvo: SDL cannot start on the display"}}) {
        SCOPED_TRACE(c.visual);
        std::remove(counters.c_str());
        std::string variable = "SDL_VIDEO_X11_VISUALID=" + std::to_string(c.visual);
        if (c.visual != 0) putenv(variable.data());  // the game inherits it
        const pid_t game = gameprocess::Start(folder.str(), server.name(), counters, errors);
        unsetenv("SDL_VIDEO_X11_VISUALID");
        ASSERT_GT(game, 0);
        const bool presented = gameprocess::WaitForFrames(game, counters, 0, 1);
        const gameprocess::End end = gameprocess::WaitForEnd(game, presented ? 0 : NoProgressLimit().count());
        const std::string said = gameprocess::Contents(errors);
        std::printf("on an 8-bit display (visual %lu) the game %s %d, having said:\n%s", c.visual,
                    !end.ended ? "was stopped; signal" : end.signalled ? "died of signal" : "exited with status",
                    end.code, said.c_str());
        EXPECT_FALSE(presented) << "no frame is presented";
        ASSERT_TRUE(end.ended) << "the game ended by itself";
        EXPECT_FALSE(end.signalled) << "signal " << end.code;
        EXPECT_NE(end.code, 0) << "a start that fails";
        EXPECT_EQ(Occurrences(said, c.said), 1) << said;
        EXPECT_EQ(Occurrences(said, "kelvo:"), 1) << said;
    }
}

}  // namespace
