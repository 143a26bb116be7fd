// A program that leaves while the framework runs ends with its own status:
// no signal, no sanitizer report, no hang, headless and in a window, with a
// movie (its picture and its sound) playing and a file read by its own
// thread. It leaves by exit() (0 or 1) or a return from main without ending
// the framework; by ending it from an exit handler or a static's destructor;
// by exit() from a thread of its own while the main thread draws, or while
// the main thread ends the framework; or from a child it forked. A framework
// started on another thread than the first starts and ends there. A SIGTERM
// closes the program's window (a second ends it at once), unless the
// program handles the signal itself.
// Each run is a child process, this test program started again with one test
// of its own: the child starts the framework, plays, and leaves.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/framework_lock.h"
#include "core/system_state.h"
#include "files/plain_file.h"
#include "graphics/movie/movie.h"
#include "integration/support/game_process.h"
#include "kelvo/api.h"
#include "movie_writer.h"
#include "platform/backend.h"
#include "platform/kernel.h"
#include "support/child_run.h"
#include "support/temp_dir.h"
#include "window/window.h"

extern char** environ;

// The leak checker stays out of a child forked from a process with threads:
// what the parent's threads held is unreachable there (their stacks are not
// the child's), and one of them may have held the checker's allocator lock
// at the fork (its check then waits for ever). Asked by the checker alone.
extern "C" int __lsan_is_turned_off() { return PlatformInForkedChild() ? 1 : 0; }

namespace {

// What the child is asked to do: "<way> <frames> <file> <movie or ->".
constexpr const char* kChildVariable = "KELVO_EXIT_CHILD";

// A way of leaving, as the child is asked it, and the status it ends with
// (a signal's number, negated, for a way that ends by one).
struct Way {
    const char* name;
    int status;
};

constexpr Way kPlainWays[] = {{"exit0", 0}, {"exit1", 1}, {"return", 0}};
constexpr Way kOtherWays[] = {{"end-in-handler", 1}, {"end-in-static", 0}, {"thread-exit", 3},
                              {"thread-exit-at-end", 3}, {"fork-exit", 4}, {"fork-return", 0},
                              {"other-thread", 0}, {"signal", 5}, {"signal-twice", -SIGTERM},
                              {"own-handler", 6}, {"threads-calling-in", 7}};

struct Outcome {
    gameprocess::End end;
    std::string errors;  // the child's standard error
};

// Runs this program again as the child, with its standard error kept in a file.
Outcome RunChild(const TempDir& dir, const Way& way, int frames, const std::string& movie, bool window) {
    const std::string errors = dir.str() + "/stderr";
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        if (variable.rfind("KELVO_PLATFORM=", 0) == 0 || (window && variable.rfind("ASAN_OPTIONS=", 0) == 0))
            continue;
        variables.push_back(variable);
    }
    variables.push_back(std::string("KELVO_PLATFORM=") + (window ? "sdl" : "headless"));
    std::ostringstream ask;
    ask << kChildVariable << '=' << way.name << ' ' << frames << ' ' << dir.str() << "/data "
        << (movie.empty() ? "-" : movie);
    variables.push_back(ask.str());
    if (window) {
        // SDL (2.26) leaves libdbus's connection behind when it quits, at
        // any end of a window, with a stack the leak checker cannot match:
        // leaks are looked for headless.
        const char* options = std::getenv("ASAN_OPTIONS");
        variables.push_back(std::string("ASAN_OPTIONS=") + (options != nullptr ? options : "") + ":detect_leaks=0");
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string filter = "--gtest_filter=ExitWithoutEndChild.Leaves";
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (failed != 0) return outcome;
    outcome.end = gameprocess::WaitForEnd(pid);
    std::ifstream in(errors);
    outcome.errors.assign(std::istreambuf_iterator<char>(in), {});
    return outcome;
}

// The processes the child left behind (its movie checker, say): this
// process adopts them (it is their subreaper), reaps those that end, and
// counts those still running after a wait far above an end's need.
int LeftBehind() {
    for (int waited = 0;; ++waited) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const int left = static_cast<int>(ChildProcesses().size());
        if (left == 0 || waited == 3000) return left;
        ::usleep(10'000);
    }
}

// Runs each of `ways` `runs` times, leaving after a different number of
// frames each time, and checks each child's end, and that it left no
// process of its own behind.
template <std::size_t N>
void LeaveAllWays(bool window, bool withMovie, int runs, const Way (&ways)[N]) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    TempDir dir;
    dir.Write("data", std::string(1 << 20, 'k'));
    std::string movie;
    if (withMovie) {
        // Long enough to play on at every exit: its thread decodes ahead,
        // its sound goes to the device.
        TestMovieSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.frames = 300;
        spec.framesPerSecond = 30;
        spec.container = "mp4";
        movie = dir.str() + "/movie.mp4";
        ASSERT_TRUE(WriteTestMovie(movie, spec));
    }
    for (const Way& way : ways) {
        if (std::string(way.name) == "other-thread" && window) continue;  // a window's events come to the first thread
        for (int run = 0; run < runs; ++run) {
            const int frames = 1 + (run * 7) % 23;
            const Outcome outcome = RunChild(dir, way, frames, movie, window);
            SCOPED_TRACE(std::string(way.name) + " after " + std::to_string(frames) + " frames");
            ASSERT_TRUE(outcome.end.ended) << "stopped: it hung\n" << outcome.errors;
            ASSERT_EQ(outcome.end.signalled, way.status < 0) << "signal " << outcome.end.code << "\n" << outcome.errors;
            EXPECT_EQ(outcome.end.code, std::abs(way.status)) << outcome.errors;
            EXPECT_EQ(outcome.errors.find("Sanitizer"), std::string::npos) << outcome.errors;
            EXPECT_EQ(outcome.errors.find("runtime error"), std::string::npos) << outcome.errors;
            EXPECT_EQ(LeftBehind(), 0);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// How many runs of each way; KELVO_EXIT_RUNS asks for more (a long series).
int Runs(int usual) {
    const char* asked = std::getenv("KELVO_EXIT_RUNS");
    return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : usual;
}

TEST(ExitWithoutEnd, HeadlessEndsWithTheProgramsStatus) { LeaveAllWays(false, false, Runs(2), kPlainWays); }

TEST(ExitWithoutEnd, HeadlessWithAMoviePlayingEndsWithTheProgramsStatus) {
    LeaveAllWays(false, true, Runs(4), kPlainWays);
}

TEST(ExitWithoutEnd, HeadlessFromHandlersThreadsAndChildrenEndsWithTheProgramsStatus) {
    LeaveAllWays(false, true, Runs(3), kOtherWays);
}

TEST(SdlExitWithoutEnd, InAWindowEndsWithTheProgramsStatus) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    LeaveAllWays(true, false, Runs(2), kPlainWays);
}

TEST(SdlExitWithoutEnd, InAWindowWithAMoviePlayingEndsWithTheProgramsStatus) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    LeaveAllWays(true, true, Runs(4), kPlainWays);
}

TEST(SdlExitWithoutEnd, InAWindowFromHandlersThreadsAndChildrenEndsWithTheProgramsStatus) {
    if (!HaveDisplay()) GTEST_SKIP() << "no display";
    LeaveAllWays(true, true, Runs(3), kOtherWays);
}

// The child's static that ends the framework as it goes.
struct EndsTheFramework {
    ~EndsTheFramework() { ApiEndFramework(); }
};

// A static made while the program runs, as a library's are (OpenGL's
// compiler's): it goes before any exit handler registered earlier, and
// finds the framework's message thread and the file's read-ahead thread
// stopped by then (a forked child's are its parent's).
struct MadeWhileRunning {
    ~MadeWhileRunning() {
        if (PlatformInForkedChild()) return;
        const bool messageThreadEnded = std::atomic_ref<int>(g_SystemState.messageThreadEnded).load() != 0;
        if (messageThreadEnded && WaitForSingleObject(file->block.thread, 0) == WAIT_OBJECT_0) return;
        std::fprintf(stderr, "a static made while the program ran went before its threads were stopped\n");
        std::_Exit(98);
    }
    PlainFileRecord* file;
};

std::atomic<int> g_presented{0};
volatile sig_atomic_t g_ownHandlerRan = 0;
std::atomic<bool> g_ending{false};

// Starts the framework, plays `frames` frames (for ever when `frames` < 0)
// with the movie playing and the file read ahead, and returns with them open.
void Play(int frames, const std::string& data, const std::string& movie) {
    ApiSetLogEnabled(0);
    ApiSetAllowDoubleStart(1);
    ChangeWindowMode(1);
    if (ApiInitFramework() != 0) std::_Exit(90);
    int graph = -1;
    if (movie != "-") {
        graph = ApiLoadImageToGraph(movie.c_str(), 0);
        if (graph < 0) std::_Exit(91);
        FrameworkLockScope lock;
        PlayGraphMovie(graph);
    }
    // A file read ahead by a thread of its own, left open.
    PlainFileRecord* file = OpenPlainFile(data.c_str(), 1, 0);
    if (file == nullptr) std::_Exit(92);
    static MadeWhileRunning madeWhileRunning{file};
    char bytes[64];
    for (int n = 0; frames < 0 || n < frames; ++n) {
        ApiProcessMessage();
        if (graph >= 0) ApiStretchBlitGraph(0, 0, 640, 480, graph, 0);
        ApiPresentScreen();
        PlainFileRead(bytes, 1, sizeof bytes, file);
        g_presented.store(n + 1);
    }
}

// Leaves by exit(3) from a thread of its own once the main thread has drawn
// `frames` frames, or `delayMs` into the main thread's end.
void ExitFromAThread(int frames, int delayMs, bool atEnd) {
    std::thread([=] {
        while (g_presented.load() < frames || (atEnd && !g_ending.load())) std::this_thread::yield();
        if (atEnd) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::exit(3);
    }).detach();
}

// The child: starts the framework, plays for the frames asked, and leaves
// the way asked. Skipped unless this program was started as the child.
TEST(ExitWithoutEndChild, Leaves) {
    const char* asked = std::getenv(kChildVariable);
    if (asked == nullptr) GTEST_SKIP() << "run as a child of the ExitWithoutEnd tests";
    std::istringstream in(asked);
    std::string way, data, movie;
    int frames = 0;
    in >> way >> frames >> data >> movie;

    if (way == "end-in-handler") std::atexit([] { ApiEndFramework(); });
    if (way == "end-in-static") static EndsTheFramework ends;
    if (way == "own-handler") signal(SIGTERM, [](int) { g_ownHandlerRan = 1; });
    if (way == "other-thread") {
        // Started, played and ended on a thread of its own; main returns.
        std::thread([&] {
            Play(frames, data, movie);
            ApiEndFramework();
        }).join();
        return;
    }
    if (way == "threads-calling-in") {
        // Three starts and ends, then exit(7) with program threads calling in.
        for (int cycle = 0; cycle < 3; ++cycle) {
            Play(frames, data, movie);
            ApiEndFramework();
        }
        for (int n = 0; n < 4; ++n)
            std::thread([n] {
                for (;;) ApiPaintBox(n, n, n + 8, n + 8, ApiGetMilliseconds(0) & 0xFFFF, 1);
            }).detach();
        Play(frames, data, movie);
        std::exit(7);
    }
    if (way == "thread-exit") ExitFromAThread(frames, 0, false);
    if (way == "thread-exit-at-end") ExitFromAThread(0, frames % 4, true);
    Play(way == "thread-exit" ? -1 : frames, data, movie);
    if (way == "thread-exit-at-end") {
        g_ending.store(true);
        ApiEndFramework();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (way == "signal" || way == "signal-twice" || way == "own-handler") {
        raise(SIGTERM);
        if (way == "signal-twice") raise(SIGTERM);
        // The close comes in the next frames.
        for (int n = 0; n < 100; ++n) {
            if (ApiProcessMessage() != 0) {
                ApiEndFramework();
                std::exit(way == "signal" ? 5 : 97);
            }
            ApiPresentScreen();
        }
        std::exit(way == "own-handler" && g_ownHandlerRan == 1 ? 6 : 96);
    }
    if (way == "fork-exit" || way == "fork-return") {
        const pid_t child = fork();
        if (child == 0) {
            if (way == "fork-exit") std::exit(4);
            return;  // the test program returns from main in the forked child
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) std::_Exit(93);
        std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 94);
    }
    if (way == "exit0") std::exit(0);
    if (way == "exit1" || way == "end-in-handler") std::exit(1);
    // "return" and "end-in-static": this test ends, and the test program
    // returns from main.
}

}  // namespace
