// The game makes one X window from its start to the title on every kind of X
// display, each an X server of its own: with OpenGL (GLX), where OpenGL must
// draw; without; and with OpenGL that loads but gives no context (indirect
// GLX only, as over ssh or on a nested server; Mesa's driver missing) or
// that SDL_RENDER_DRIVER turns down, where the window is drawn in software
// (Xlib's default answer to the X errors OpenGL meets there ends the
// process). A window made anew before it is shown loses whatever had learned
// the first (a close sent to it), and lives too briefly for a close test to
// be sure to catch it. Run with the window tests (under xvfb-run); skipped
// without a display or without Xvfb.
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
};

std::string MemoryMap(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

TEST(SdlWindowCount, TheGameMakesOneWindowFromItsStartToTheTitle) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' || std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no display or no Xvfb";
    TempDir folder;
    ASSERT_EQ(std::system((std::string(KELVO_DATAGEN_PATH) + " " + folder.str() + " >/dev/null").c_str()), 0);
    const std::string counters = folder.str() + "/counters";
    const DisplayKind kinds[] = {{"with GLX", true, nullptr, 1},
                                 {"without GLX", false, nullptr, 0},
                                 {"indirect GLX only", true, "LIBGL_ALWAYS_INDIRECT=1", 0},
                                 {"no Mesa driver", true, "LIBGL_DRIVERS_PATH=/nonexistent", 0},
                                 {"software asked for", true, "SDL_RENDER_DRIVER=software", 0}};
    for (const DisplayKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        xserver::XServer server(kind.glx);
        ASSERT_TRUE(server.started());
        xserver::WindowWatch watch(server.name());
        ASSERT_TRUE(watch.opened());
        std::remove(counters.c_str());
        std::string variable = kind.variable != nullptr ? kind.variable : "";
        if (!variable.empty()) putenv(variable.data());  // the game inherits it
        const pid_t game = gameprocess::Start(folder.str(), server.name(), counters);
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
    }
}

}  // namespace
