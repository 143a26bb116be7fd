// The game's display going away under it (its X server ended with SIGTERM, as
// a display that shuts down or a session that ends does) at the title, in a
// stage and as the system menu's EXIT is pressed: the game ends as for a close
// it did not choose, with status 0, never a signal, and its save is whole;
// a display gone before the game reached it is a start that fails. What the
// game says on standard error is what the loss came to at that moment.
// Each run has an X server of its own. Run with the window tests (under
// xvfb-run); skipped without a display or without Xvfb (and xdotool, which
// plays the keys, for the runs into a stage).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "integration/support/game_process.h"
#include "integration/support/x_server.h"
#include "rules/player_record.h"
#include "rules/save_data.h"
#include "support/temp_dir.h"

namespace {

bool Have(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

using gameprocess::Contents;

// The lines the game said about the lost display.
std::string LossLines(const std::string& said) {
    std::string lines;
    for (std::size_t at = said.find("kelvo: the display is gone"); at != std::string::npos;
         at = said.find("kelvo: the display is gone", at + 1))
        lines += said.substr(at, said.find('\n', at) - at + 1);
    return lines;
}

// What the game says of a display lost while it runs, where the loss closes
// its window, and before its window was made, where its start fails.
constexpr char kLostAsAClose[] = "kelvo: the display is gone and the window with it: closed, as when its user closes it\n";
constexpr char kLostAtTheStart[] = "kelvo: the display is gone before the window was made: the start fails\n";

// The save folder's files by name.
std::map<std::string, std::string> SaveFolder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/savedata"))
        files[entry.path().filename().string()] = Contents(entry.path());
    return files;
}

class SdlDisplayLoss : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0' || !Have("Xvfb")) GTEST_SKIP() << "no display or no Xvfb";
        ASSERT_EQ(std::system((std::string(KELVO_DATAGEN_PATH) + " " + folder_.str() + " >/dev/null").c_str()), 0);
    }

    // Starts the game on an X server of its own and waits for the title.
    void StartToTitle(bool glx) {
        server_ = std::make_unique<xserver::XServer>(glx);
        ASSERT_TRUE(server_->started());
        std::remove(counters().c_str());
        game_ = gameprocess::Start(folder_.str(), server_->name(), counters(), errors());
        ASSERT_GT(game_, 0);
        ASSERT_TRUE(gameprocess::WaitForTitle(game_, counters())) << "the game reached the title";
    }

    // The keyboard's focus on the game's window (there is no window manager
    // to give it).
    void FocusGame() {
        xserver::WindowWatch watch(server_->name());
        const unsigned long window = watch.MappedWindowOf(game_);
        watch.Close();
        ASSERT_NE(window, 0u);
        ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(window) + " 320 240 windowfocus --sync " +
                          std::to_string(window)),
                  0);
    }

    int Xdotool(const std::string& command) {
        return std::system(("DISPLAY=" + server_->name() + " xdotool " + command + " >/dev/null 2>&1").c_str());
    }

    // A key held for 20 of the game's frames, then let go for 20.
    void Press(const std::string& key) {
        ASSERT_EQ(Xdotool("keydown " + key), 0);
        WaitFrames(20);
        ASSERT_EQ(Xdotool("keyup " + key), 0);
        WaitFrames(20);
    }

    void WaitFrames(long long frames) {
        ASSERT_TRUE(gameprocess::WaitForFrames(game_, counters(), gameprocess::Counter(counters(), "presented"), frames));
    }

    // From the title into the first stage: GAME MODE, the first slot, NORMAL,
    // and QUEST START played out.
    void IntoTheFirstStage() {
        ASSERT_NO_FATAL_FAILURE(FocusGame());
        for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(Press("x"));
        ASSERT_NO_FATAL_FAILURE(WaitFrames(500));
    }

    // Ends the game's X server and expects the game to end by itself, with
    // status 0 as for a close (or, before its window is made, with a status
    // of the start failing), and to have said once what the loss came to:
    // `said` when given.
    void LoseTheDisplay(const char* where, bool asAClose = true, const char* said = kLostAsAClose) {
        ASSERT_TRUE(server_->End());
        const gameprocess::End end = gameprocess::WaitForEnd(game_, 30000);
        const std::string lines = LossLines(Contents(errors()));
        std::printf("display ended %s: the game %s %d, having said:\n%s", where,
                    !end.ended ? "was still running" : end.signalled ? "died of signal" : "exited with status",
                    end.code, lines.c_str());
        ASSERT_TRUE(end.ended) << "the game ended by itself";
        EXPECT_FALSE(end.signalled) << "signal " << end.code;
        if (said != nullptr) {
            EXPECT_EQ(lines, said);
        }
        if (!asAClose) {
            // Said as it came: a start that failed, or a close.
            EXPECT_EQ(lines, end.code == 0 ? kLostAsAClose : kLostAtTheStart);
            return;
        }
        EXPECT_EQ(end.code, 0);
        EXPECT_GE(gameprocess::Counter(counters(), "close"), 0) << "the loss reached the game as a close";
    }

    // The first slot's save, whole and of a game in the first stage.
    void ExpectTheFirstSlotSaved() {
        const auto files = SaveFolder(folder_.str());
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left behind";
        ASSERT_EQ(files.count("file1.dat"), 1u) << "the game was saved";
        const std::string& save = files.at("file1.dat");
        std::printf("the save: file1.dat, %zu bytes\n", save.size());
        ASSERT_EQ(save.size(), kSaveRecordSize);
        std::uint8_t bytes[kSaveRecordSize];
        std::copy(save.begin(), save.end(), bytes);
        PlayerRecord record{};
        ASSERT_TRUE(DecodeSaveRecord(bytes, record)) << "the save reads back";
        EXPECT_EQ(record.stage, 1);
    }

    std::string counters() const { return folder_.str() + "/counters"; }
    std::string errors() const { return folder_.str() + "/errors"; }

    TempDir folder_;
    std::unique_ptr<xserver::XServer> server_;
    pid_t game_ = -1;
};

TEST_F(SdlDisplayLoss, AtTheTitleTheGameEndsAndLeavesItsSavesAlone) {
    for (const bool glx : {true, false}) {
        SCOPED_TRACE(glx ? "with GLX" : "without GLX");
        ASSERT_NO_FATAL_FAILURE(StartToTitle(glx));
        ASSERT_NO_FATAL_FAILURE(WaitFrames(10));
        const auto before = SaveFolder(folder_.str());
        ASSERT_NO_FATAL_FAILURE(LoseTheDisplay(glx ? "at the title (GLX)" : "at the title (no GLX)"));
        EXPECT_EQ(SaveFolder(folder_.str()), before);
    }
}

TEST_F(SdlDisplayLoss, InAStageTheGameSavesAndEnds) {
    if (!Have("xdotool")) GTEST_SKIP() << "no xdotool";
    ASSERT_NO_FATAL_FAILURE(StartToTitle(true));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstStage());
    ASSERT_EQ(SaveFolder(folder_.str()).count("file1.dat"), 0u);
    ASSERT_NO_FATAL_FAILURE(LoseTheDisplay("in a stage"));
    ExpectTheFirstSlotSaved();
}

TEST_F(SdlDisplayLoss, AsTheSystemMenusExitIsPressedTheGameSavesAndEnds) {
    if (!Have("xdotool")) GTEST_SKIP() << "no xdotool";
    ASSERT_NO_FATAL_FAILURE(StartToTitle(false));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstStage());
    ASSERT_NO_FATAL_FAILURE(Press("Escape"));
    ASSERT_NO_FATAL_FAILURE(Press("Up"));
    ASSERT_EQ(Xdotool("keydown x"), 0);
    // Found out in play, or once the game ends by its own road.
    ASSERT_NO_FATAL_FAILURE(LoseTheDisplay("as EXIT is pressed", true, nullptr));
    const std::string lines = LossLines(Contents(errors()));
    EXPECT_TRUE(lines == kLostAsAClose || lines == "kelvo: the display is gone after the window was closed\n" ||
                lines == "kelvo: the display is gone as the program ends\n")
        << lines;
    ExpectTheFirstSlotSaved();
}

// OpenGL's library talks to the X server past Xlib and, on a connection that
// broke, reads replies that never came: the display ending while the game
// loads and tries it (within some 40 ms of the library's appearing in the
// game's memory) ends the game with a status, never a signal.
TEST_F(SdlDisplayLoss, WhileOpenGlLoadsTheGameEndsWithAStatus) {
    for (const int afterMs : {0, 5, 10, 15, 20, 25, 30, 35, 40}) {
        SCOPED_TRACE(afterMs);
        server_ = std::make_unique<xserver::XServer>(true);
        ASSERT_TRUE(server_->started());
        const auto before = SaveFolder(folder_.str());
        game_ = gameprocess::Start(folder_.str(), server_->name(), counters(), errors());
        ASSERT_GT(game_, 0);
        // Watched without a pause, as the library loads in a few
        // milliseconds; the game's end empties its map.
        const std::string maps = "/proc/" + std::to_string(game_) + "/maps";
        ProgressWatch starting;
        std::string map;
        while ((map = Contents(maps)).find("libGLX_mesa") == std::string::npos && !map.empty() &&
               starting.GoesOn(ProcessorTicks(game_))) {
        }
        usleep(afterMs * 1000);
        ASSERT_NO_FATAL_FAILURE(LoseTheDisplay("while OpenGL loads", false, nullptr));
        EXPECT_EQ(SaveFolder(folder_.str()), before);
    }
}

// Ended before the game could reach it, the display gives SDL nothing but
// its invisible drivers: the game says once that it cannot start (two of its
// parts start the display), rather than run on in a window no one can see or
// close.
TEST_F(SdlDisplayLoss, GoneBeforeTheGameReachesItTheGameEndsWithAFailure) {
    std::string gone;
    {
        xserver::XServer server(false);
        ASSERT_TRUE(server.started());
        gone = server.name();
    }
    const std::string command = "cd " + folder_.str() + " && DISPLAY=" + gone +
                                " KELVO_PLATFORM=sdl timeout -s KILL 60 " KELVO_GAME_PATH " 2>&1 >/dev/null";
    FILE* game = popen(command.c_str(), "r");
    ASSERT_NE(game, nullptr);
    std::string said;
    for (int c; (c = std::fgetc(game)) != EOF;) said += static_cast<char>(c);
    const int status = pclose(game);
    // timeout reports a signal (its own after 60 s among them) as 128 + its number.
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(code > 128 && code <= 128 + 64) << "signal " << code - 128;
    const std::string line = "no display answers";
    const std::size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "said once:\n" << said;
}

}  // namespace
