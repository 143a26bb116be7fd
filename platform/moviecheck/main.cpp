// The movie checker (see platform/movie_checker.h): moviecheck <pid>,
// started by the process <pid>, its standard input and output one socket.
// It loads the library once and then serves one file after another: each
// request is the caller's folder and the file's name, each ended by a zero
// byte. For each it forks a trial, which limits itself before it touches
// the file and opens it as the player will. What it writes, line by line:
//   trial <pid> <ns>   the trial's process and its processor time as it
//                      starts on the file (what comes after is the file's)
//   note <text>        the movie notes of the open
//   ended              the trial has ended; it is not reaped (so that its
//                      pid names it still) until the caller answers a byte
//   done <status> <ns> <bytes>   its wait status (0: passed, 3: refused),
//                      its processor time and the most memory it held
// The checker ends when its input ends or its caller's process does.
#include <errno.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dshow/media_reader.h"
#include "dshow/movie_budget.h"
#include "dshow/movie_limits.h"
#include "platform/dshow.h"
#include "platform/movie_checker.h"

namespace {

constexpr int kPassed = 0, kRefused = 3, kMisused = 4;
constexpr std::size_t kMostRequestBytes = 65536;

// A field of /proc/self/status in bytes (its kB), 0 when unknown.
std::int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
    return 0;
}

std::int64_t ProcessorNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

// The server writes with the system's own writes: nothing of it sits in a
// buffer a trial would inherit.
void Say(const std::string& line) {
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t put = ::write(1, line.data() + at, line.size() - at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) ::_exit(kMisused);
        at += static_cast<std::size_t>(put);
    }
}

// A descriptor that becomes readable when the process ends; -1 where the
// system has none (the caller's end is then looked for every 100 ms).
int ProcessFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for input on `fd`: false once the caller's process has ended.
bool WaitForCaller(int fd, int callerFd, pid_t caller) {
    for (;;) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {callerFd, POLLIN, 0}};
        const int ready = ::poll(waits, callerFd >= 0 ? 2 : 1, callerFd >= 0 ? -1 : 100);
        if ((callerFd >= 0 && waits[1].revents != 0) || ::getppid() != caller) return false;
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// The next request: the folder and the name. False at the input's end.
bool ReadRequest(int callerFd, pid_t caller, std::string* folder, std::string* name) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const std::size_t first = bytes.find('\0');
        if (first != std::string::npos && bytes.find('\0', first + 1) != std::string::npos) break;
        if (bytes.size() > kMostRequestBytes || !WaitForCaller(0, callerFd, caller)) return false;
        const ssize_t got = ::read(0, chunk, sizeof chunk);
        if (got == 0 || (got < 0 && errno != EINTR)) return false;
        if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t split = bytes.find('\0');
    *folder = bytes.substr(0, split);
    *name = bytes.substr(split + 1, bytes.find('\0', split + 1) - split - 1);
    return !name->empty();
}

// A movie note, one line whatever the file's name holds: a line break
// there must not read as the checker's own word.
void Note(std::string line) {
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::printf("note %s\n", line.c_str());
}

// The trial, in the forked process: it ends with its server, limits itself
// and opens the file.
[[noreturn]] void Trial(pid_t server, int callerFd, const std::string& folder, const std::string& path) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != server) ::_exit(kMisused);
    if (callerFd >= 0) ::close(callerFd);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(kMisused);
    // What it maps before the file (the libraries; under the sanitizers their
    // reserved shadow) is not the file's doing: the limit is on what comes after.
    const std::int64_t startBytes = StatusBytes("VmSize"), startPeak = StatusBytes("VmPeak");
    // One arena of the allocator, not one reserved for each thread.
    ::mallopt(M_ARENA_MAX, 1);
    static_assert(kMovieCheckAddressBytes - kMovieCheckGrowthBytes >= static_cast<std::int64_t>(kMaxLibraryAllocation));
    const rlim_t seconds = static_cast<rlim_t>(ProcessorNanoseconds() / 1'000'000'000 + 1 + kMovieCheckProcessorSeconds);
    if (!Limit(RLIMIT_CORE, 0, 0) || !Limit(RLIMIT_NOFILE, kMovieCheckFiles, kMovieCheckFiles) ||
        !Limit(RLIMIT_CPU, seconds, seconds + 1) || startBytes <= 0 ||
        !Limit(RLIMIT_AS, static_cast<rlim_t>(startBytes + kMovieCheckAddressBytes),
               static_cast<rlim_t>(startBytes + kMovieCheckAddressBytes)))
        ::_exit(kMisused);

    std::printf("trial %d %lld\n", static_cast<int>(::getpid()), static_cast<long long>(ProcessorNanoseconds()));
    std::fflush(stdout);
    MediaReader reader;
    auto budget = std::make_shared<MovieBudget>(path);
    bool passed = false;
    {
        const MovieBudget::Work work(*budget);
        passed = reader.Trial(path, budget);
    }
    std::string line;
    while (PlatformTakeMovieNote(&line)) Note(line);
    // An allocation refused by the limit may have been passed over by the
    // library: the growth tells.
    const std::int64_t peak = StatusBytes("VmPeak");
    const std::int64_t grown = peak > startPeak ? peak - startBytes : 0;
    if (grown > kMovieCheckGrowthBytes) {
        passed = false;
        Note("movie: " + path + "'s open came to " + std::to_string(grown >> 20) + " MiB, more than the " +
             std::to_string(kMovieCheckGrowthBytes >> 20) + " MiB the movie checker lets it grow by; it is not played");
    }
    std::fflush(stdout);
    // Its server waits for the end: nothing of the process need be undone.
    ::_exit(passed ? kPassed : kRefused);
}

// One file: the trial forked, waited for, and its end told.
void Serve(pid_t caller, int callerFd, const std::string& folder, const std::string& path) {
    const pid_t server = ::getpid();
    const pid_t trial = ::fork();
    if (trial == 0) Trial(server, callerFd, folder, path);
    if (trial < 0) {
        Say("done " + std::to_string(kMisused << 8) + " 0 0\n");
        return;
    }
    // Its end, or the caller's; the trial is left unreaped.
    const int trialFd = ProcessFd(trial);
    if (trialFd >= 0 && !WaitForCaller(trialFd, callerFd, caller)) ::_exit(kMisused);  // the trial goes with it
    if (trialFd >= 0) ::close(trialFd);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(trial), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    Say("ended\n");
    char answer = 0;
    if (!WaitForCaller(0, callerFd, caller) || ::read(0, &answer, 1) != 1) ::_exit(kMisused);
    int status = 0;
    rusage usage{};
    while (::wait4(trial, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const std::int64_t nanoseconds = (std::int64_t{usage.ru_utime.tv_sec} + usage.ru_stime.tv_sec) * 1'000'000'000 +
                                     (std::int64_t{usage.ru_utime.tv_usec} + usage.ru_stime.tv_usec) * 1000;
    Say("done " + std::to_string(status) + " " + std::to_string(nanoseconds) + " " +
        std::to_string(std::int64_t{usage.ru_maxrss} * 1024) + "\n");
}

}  // namespace

// Built with the address sanitizer (a test build), an allocation beyond the
// address space left fails as it does in a plain build, rather than ending
// the checker with a report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

int main(int argc, char** argv) {
    if (argc != 2) return kMisused;
    // Only its caller's: the caller is its parent, and it ends with it (one
    // that ended before this line left it another parent).
    const pid_t caller = ::getppid();
    if (std::to_string(caller) != argv[1]) return kMisused;
    const int callerFd = ProcessFd(caller);
    if (::getppid() != caller) return kMisused;
    ::signal(SIGPIPE, SIG_IGN);
    // Loaded ahead of need, and the library set up, it waits here for files.
    MediaReader::PrepareAhead();
    for (std::string folder, path; ReadRequest(callerFd, caller, &folder, &path);) Serve(caller, callerFd, folder, path);
    return 0;
}
