#include "dshow/movie_check.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>

#include "dshow/movie_index_check.h"
#include "dshow/movie_notes.h"
#include "platform/kernel.h"
#include "platform/movie_checker.h"

extern char** environ;

namespace {

constexpr const char* kCheckerName = "moviecheck";
// What the checker may say (its notes) before the rest is dropped.
constexpr std::size_t kMostAnswerBytes = 64 * 1024;
// A backstop far above any check's need, should the checker get no
// processor at all on a starved machine.
constexpr auto kMostWall = std::chrono::seconds(20);
constexpr int kCheckerRefused = 3;
constexpr const char* kStartLine = "start ";

std::atomic<int (*)()> g_letGo{nullptr};
std::atomic<void (*)(int)> g_takeBack{nullptr};

std::mutex g_mutex;  // guards what follows
MovieCheckStats g_last;
bool g_chosen = false;  // a path was set for tests
std::string g_chosenPath;
bool g_saidMissing = false;

std::int64_t Nanoseconds(const timeval& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_usec} * 1000; }

std::string BesideExecutable() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::string();
    const std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1) + kCheckerName;
}

// The checker to start; empty: none.
std::string CheckerPath() {
    std::lock_guard lock(g_mutex);
    return g_chosen ? g_chosenPath : BesideExecutable();
}

void SayMissing(const std::string& checker, const std::string& why) {
    {
        std::lock_guard lock(g_mutex);
        if (g_saidMissing) return;
        g_saidMissing = true;
    }
    NoteMovieLine("movie: the movie checker " + checker + " could not be started (" + why +
                  "); movies are judged by their indexes alone");
}

// A checker started: its standard input and output are one end of a
// socket pair, the other end this channel (a socket, so that a checker gone
// away fails a send rather than raise SIGPIPE in the caller).
struct Child {
    pid_t pid = -1;
    int channel = -1;
};

// One checker is started ahead of need and waits for its file: loading the
// library takes most of a check's time, and the open should not wait for it.
Child g_spare;  // under g_mutex

bool Start(const std::string& checker, Child* child, std::string* why) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *why = "no socket pair";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Nothing of the caller's but standard error: its input and output the
    // channel, every other descriptor closed.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signals as a new program has them, whatever the calling thread blocks.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string parent = std::to_string(::getpid());
    char* argv[] = {const_cast<char*>(checker.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    const int started = ::posix_spawn(&child->pid, checker.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (started != 0) {
        ::close(ends[0]);
        *why = std::strerror(started);
        return false;
    }
    child->channel = ends[0];
    return true;
}

// Ends a checker and reaps it.
void End(Child* child) {
    ::kill(child->pid, SIGKILL);
    while (::waitpid(child->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(child->channel);
    *child = Child{};
}

// At the process's end the checker waiting is ended and reaped here (one
// the process leaves without its end, ends itself: see its main). A forked
// child's exit leaves it alone: it is its parent's.
struct SpareAtExit {
    ~SpareAtExit() {
        if (PlatformInForkedChild()) return;
        std::lock_guard lock(g_mutex);
        if (g_spare.pid >= 0) End(&g_spare);
    }
} g_spareAtExit;

// The checker waiting, if one is and it still lives.
bool TakeSpare(Child* child) {
    std::lock_guard lock(g_mutex);
    if (g_spare.pid < 0) return false;
    *child = g_spare;
    g_spare = Child{};
    if (::waitpid(child->pid, nullptr, WNOHANG) == 0) return true;
    // It ended (killed from outside, say): it is reaped.
    ::close(child->channel);
    *child = Child{};
    return false;
}

std::int64_t ChildNanoseconds(clockid_t clock, bool known) {
    timespec now{};
    if (!known || ::clock_gettime(clock, &now) != 0) return 0;
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void PlatformSetLongWaitHooks(int (*letGo)(), void (*takeBack)(int held)) {
    g_letGo = letGo;
    g_takeBack = takeBack;
}

MovieCheckStats PlatformLastMovieCheck() {
    std::lock_guard lock(g_mutex);
    return g_last;
}

void PlatformSetMovieChecker(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (g_spare.pid >= 0) End(&g_spare);
    g_chosen = true;
    g_chosenPath = path;
    g_saidMissing = false;
}

void PlatformResetMovieChecker() {
    std::lock_guard lock(g_mutex);
    if (g_spare.pid >= 0) End(&g_spare);
    g_chosen = false;
    g_chosenPath.clear();
    g_saidMissing = false;
}

void PrepareMovieChecker() {
    {
        // One waiting that ended (killed from outside, say) is reaped and
        // replaced.
        std::lock_guard lock(g_mutex);
        if (g_spare.pid >= 0 && ::waitpid(g_spare.pid, nullptr, WNOHANG) == 0) return;
        if (g_spare.pid >= 0) ::close(g_spare.channel);
        g_spare = Child{};
    }
    const std::string checker = CheckerPath();
    Child child;
    std::string why;
    if (checker.empty() || ::access(checker.c_str(), X_OK) != 0 || !Start(checker, &child, &why)) return;
    std::lock_guard lock(g_mutex);
    if (g_spare.pid < 0) {
        g_spare = child;
        return;
    }
    End(&child);
}

MovieCheckResult CheckMovieFile(const std::string& path, std::int64_t nanoseconds) {
    MovieCheckResult result;
    const std::string checker = CheckerPath();
    if (checker.empty()) return result;
    if (::access(checker.c_str(), X_OK) != 0) {
        SayMissing(checker, std::strerror(errno));
        return result;
    }
    // The checker is told the folder the name is relative to (the caller's
    // at this moment, which a waiting checker may not share) and the name;
    // a spare that went away meanwhile is replaced once.
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) {
        if (path.empty() || path[0] != '/') return result;  // no name it could find
        folder[0] = '\0';
    }
    const std::string request = std::string(folder) + '\0' + path;
    Child child;
    bool told = false;
    for (int attempt = 0; attempt < 2 && !told; ++attempt) {
        std::string why;
        if (!TakeSpare(&child) && !Start(checker, &child, &why)) {
            SayMissing(checker, why);
            return result;
        }
        told = ::send(child.channel, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
               ::shutdown(child.channel, SHUT_WR) == 0;
        if (!told) End(&child);
    }
    if (!told) {
        SayMissing(checker, "it took no file name");
        return result;
    }
    clockid_t clock{};
    const bool clockKnown = ::clock_getcpuclockid(child.pid, &clock) == 0;
    // Its work on the file counts from where it says it starts it (its
    // processor time then, its first line), not the loading before, which
    // no file has a say in; until then it is not ended but by its limits.
    std::int64_t childStart = -1;
    const std::int64_t ownStart = ThreadProcessorNanoseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    int (*letGo)() = g_letGo.load();
    const int held = letGo != nullptr ? letGo() : 0;
    std::string answer;
    bool killed = false, reaped = false, ended = false;
    int status = 0;
    rusage usage{};
    std::int64_t lastSeen = 0;
    while (!reaped) {
        if (!ended) {
            pollfd wait{child.channel, POLLIN, 0};
            if (::poll(&wait, 1, 5) > 0) {
                char bytes[4096];
                const ssize_t got = ::read(child.channel, bytes, sizeof bytes);
                if (got > 0 && answer.size() < kMostAnswerBytes) answer.append(bytes, static_cast<std::size_t>(got));
                if (childStart < 0 && answer.find('\n') != std::string::npos) {
                    childStart = answer.rfind(kStartLine, 0) == 0 ? std::atoll(answer.c_str() + std::strlen(kStartLine)) : 0;
                    answer.erase(0, answer.find('\n') + 1);
                }
                ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
            }
        } else {
            // Its answer ended: it is ending.
            const timespec step{0, 200'000};
            ::nanosleep(&step, nullptr);
        }
        const pid_t done = ::wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid || (done < 0 && errno != EINTR)) {
            reaped = done == child.pid;
            break;
        }
        lastSeen = std::max(lastSeen, ChildNanoseconds(clock, clockKnown));
        const std::int64_t spent = lastSeen - childStart + ThreadProcessorNanoseconds() - ownStart;
        if (!killed && ((childStart >= 0 && spent >= nanoseconds) || std::chrono::steady_clock::now() - wallStart > kMostWall)) {
            ::kill(child.pid, SIGKILL);
            killed = true;
        }
    }
    // A child not reaped above (wait4 failed) is waited for here, so none
    // is ever left behind.
    while (!reaped) {
        const pid_t done = ::wait4(child.pid, &status, 0, &usage);
        reaped = done == child.pid || (done < 0 && errno != EINTR);
    }
    ::close(child.channel);
    if (void (*takeBack)(int) = g_takeBack.load(); takeBack != nullptr) takeBack(held);

    const std::int64_t whole = std::max(lastSeen, Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime));
    result.nanoseconds = std::max<std::int64_t>(whole - std::max<std::int64_t>(childStart, 0), 0);
    const bool passed = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.verdict = passed ? MovieCheckVerdict::Passed : MovieCheckVerdict::Refused;
    {
        std::lock_guard lock(g_mutex);
        g_last = MovieCheckStats{true, passed, result.nanoseconds, whole, std::int64_t{usage.ru_maxrss} * 1024};
    }
    if (passed) return result;
    // What the checker noted of the file, its reasons, line by line.
    for (std::size_t at = 0; at < answer.size();) {
        const std::size_t end = std::min(answer.find('\n', at), answer.size());
        if (end > at) NoteMovieLine(answer.substr(at, end - at));
        at = end + 1;
    }
    if (killed) {
        NoteMovie(path, "'s open took more than the " + std::to_string(nanoseconds / 1'000'000) +
                            " ms of processor time the movie checker may take of its budget; it is not played");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != kCheckerRefused) {
        const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                    : "status " + std::to_string(WEXITSTATUS(status));
        NoteMovie(path, "'s open went beyond the movie checker's limits (" + std::to_string(kMovieCheckAddressBytes >> 20) +
                            " MiB more address space, " + std::to_string(kMovieCheckProcessorSeconds) +
                            " s of processor time): it ended with " + how + "; it is not played");
    }
    return result;
}
