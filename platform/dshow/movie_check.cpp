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

// The checker waiting for its next file: loading the library takes longer
// than most checks, so it is started ahead of need and kept between them.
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
// the process leaves without its end, ends itself: see its main).
struct SpareAtExit {
    ~SpareAtExit() { PlatformEndMovieChecker(); }
} g_spareAtExit;

// The checker waiting, if one is and it still lives.
bool TakeSpare(Child* child) {
    std::lock_guard lock(g_mutex);
    if (g_spare.pid < 0) return false;
    *child = g_spare;
    g_spare = Child{};
    if (::waitpid(child->pid, nullptr, WNOHANG) == 0) return true;
    // It ended (killed from outside, say): it is reaped. In a forked child
    // it is its parent's, never this process's to use.
    ::close(child->channel);
    *child = Child{};
    return false;
}

}  // namespace

void PlatformEndMovieChecker() {
    // A forked child's end leaves its parent's checker alone.
    if (PlatformInForkedChild()) return;
    std::lock_guard lock(g_mutex);
    if (g_spare.pid >= 0) End(&g_spare);
}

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

void PlatformPrepareMovieChecker() {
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

namespace {

// What the checker said of one file, and what became of its trial.
struct Talk {
    pid_t trial = -1;
    clockid_t clock{};
    bool clockKnown = false;
    std::int64_t trialStart = -1;  // its processor time as it started on the file
    std::int64_t lastSeen = 0;     // its processor time, as last looked at
    std::string pending, notes;
    bool ended = false, done = false, serverGone = false, killed = false;
    int status = 0;
    std::int64_t nanoseconds = 0, peakBytes = 0;
};

std::int64_t Field(const std::string& line, std::size_t* at) {
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str() + *at, &end, 10);
    *at = static_cast<std::size_t>(end - line.c_str());
    return value;
}

void Hear(const Child& server, const std::string& line, Talk* talk) {
    std::size_t at = 0;
    if (line.rfind("trial ", 0) == 0 && talk->trial < 0) {
        at = 6;
        talk->trial = static_cast<pid_t>(Field(line, &at));
        talk->trialStart = Field(line, &at);
        talk->clockKnown = talk->trial > 0 && ::clock_getcpuclockid(talk->trial, &talk->clock) == 0;
    } else if (line.rfind("note ", 0) == 0) {
        if (talk->notes.size() < kMostAnswerBytes) talk->notes += line.substr(5) + '\n';
    } else if (line == "ended") {
        // From here the trial's pid is reaped, and no longer killed.
        talk->ended = true;
        talk->serverGone = ::send(server.channel, "k", 1, MSG_NOSIGNAL) != 1;
    } else if (line.rfind("done ", 0) == 0 && talk->ended) {
        at = 5;
        talk->status = static_cast<int>(Field(line, &at));
        talk->nanoseconds = Field(line, &at);
        talk->peakBytes = Field(line, &at);
        talk->done = true;
    }
}

// Listens to the checker until its trial is done or it is gone, ending the
// trial once its processor time and the calling thread's since `ownStart`
// reach `nanoseconds`. Its work on the file counts from where the trial
// says it starts it, not the loading before, which no file has a say in;
// until then it is not ended but by its limits.
void Converse(const Child& server, std::int64_t nanoseconds, Talk* talk) {
    const std::int64_t ownStart = ThreadProcessorNanoseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    while (!talk->done && !talk->serverGone) {
        pollfd wait{server.channel, POLLIN, 0};
        if (::poll(&wait, 1, 5) > 0) {
            char bytes[4096];
            const ssize_t got = ::read(server.channel, bytes, sizeof bytes);
            talk->serverGone = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
            if (got > 0) talk->pending.append(bytes, static_cast<std::size_t>(got));
            for (std::size_t end; (end = talk->pending.find('\n')) != std::string::npos;) {
                Hear(server, talk->pending.substr(0, end), talk);
                talk->pending.erase(0, end + 1);
            }
            if (talk->pending.size() > kMostAnswerBytes) talk->pending.clear();  // a line too long to be ours
        }
        // Past the backstop a checker with no trial under way is ended by
        // the caller; one whose trial was ended is given as long again to
        // say so.
        const auto waited = std::chrono::steady_clock::now() - wallStart;
        const bool trialRuns = talk->trial > 0 && !talk->ended;
        if (waited > (trialRuns || talk->killed ? 2 * kMostWall : kMostWall)) break;
        if (!trialRuns || talk->killed) continue;
        timespec now{};
        if (talk->clockKnown && ::clock_gettime(talk->clock, &now) == 0)
            talk->lastSeen = std::max(talk->lastSeen, std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
        const std::int64_t spent = talk->lastSeen - talk->trialStart + ThreadProcessorNanoseconds() - ownStart;
        if (spent >= nanoseconds || waited > kMostWall) {
            ::kill(talk->trial, SIGKILL);
            talk->killed = true;
        }
    }
}

// A checker that is gone, or said no more than its end: it is reaped, and
// its own end is the verdict (a stand-in that checks one file and ends).
void Reap(Child* server, Talk* talk) {
    rusage usage{};
    const auto wallStart = std::chrono::steady_clock::now();
    for (pid_t done = 0; done != server->pid;) {
        done = ::wait4(server->pid, &talk->status, WNOHANG, &usage);
        if (done < 0 && errno != EINTR) break;
        if (done == 0 && std::chrono::steady_clock::now() - wallStart > kMostWall) {
            ::kill(server->pid, SIGKILL);
            talk->killed = true;
        }
        if (done == 0) ::usleep(200);
    }
    ::close(server->channel);
    *server = Child{};
    talk->nanoseconds = talk->trial > 0 ? talk->lastSeen : Nanoseconds(usage.ru_utime) + Nanoseconds(usage.ru_stime);
    talk->peakBytes = std::int64_t{usage.ru_maxrss} * 1024;
}

// The checker, done with its file, waits for the next; one too many ends.
void PutBack(Child* server) {
    std::lock_guard lock(g_mutex);
    if (g_spare.pid < 0) {
        g_spare = *server;
        *server = Child{};
        return;
    }
    End(server);
}

}  // namespace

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
    // a checker that went away meanwhile is replaced once.
    char folder[4096];
    if (::getcwd(folder, sizeof folder) == nullptr) {
        if (path.empty() || path[0] != '/') return result;  // no name it could find
        folder[0] = '\0';
    }
    const std::string request = std::string(folder) + '\0' + path + '\0';
    Child server;
    bool told = false;
    for (int attempt = 0; attempt < 2 && !told; ++attempt) {
        std::string why;
        if (!TakeSpare(&server) && !Start(checker, &server, &why)) {
            SayMissing(checker, why);
            return result;
        }
        told = ::send(server.channel, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
        if (!told) End(&server);
    }
    if (!told) {
        SayMissing(checker, "it took no file name");
        return result;
    }
    int (*letGo)() = g_letGo.load();
    const int held = letGo != nullptr ? letGo() : 0;
    Talk talk;
    Converse(server, nanoseconds, &talk);
    if (talk.done) {
        talk.nanoseconds = std::max(talk.lastSeen, talk.nanoseconds);
        PutBack(&server);
    } else {
        if (talk.trial > 0 && !talk.ended) ::kill(talk.trial, SIGKILL);
        if (!talk.serverGone) ::kill(server.pid, SIGKILL);
        Reap(&server, &talk);
    }
    if (void (*takeBack)(int) = g_takeBack.load(); takeBack != nullptr) takeBack(held);

    const int status = talk.status;
    result.nanoseconds = std::max<std::int64_t>(talk.nanoseconds - std::max<std::int64_t>(talk.trialStart, 0), 0);
    const bool passed = !talk.killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.verdict = passed ? MovieCheckVerdict::Passed : MovieCheckVerdict::Refused;
    {
        std::lock_guard lock(g_mutex);
        g_last = MovieCheckStats{true, passed, result.nanoseconds, talk.nanoseconds, talk.peakBytes};
    }
    if (passed) return result;
    // What the checker noted of the file, its reasons, line by line.
    for (std::size_t at = 0; at < talk.notes.size();) {
        const std::size_t end = talk.notes.find('\n', at);
        if (end > at) NoteMovieLine(talk.notes.substr(at, end - at));
        at = end + 1;
    }
    if (talk.killed) {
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
