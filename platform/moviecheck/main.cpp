// The movie checker (see platform/movie_checker.h): moviecheck <pid>,
// started by the process <pid>, which writes its folder, a zero byte and the
// file's name to its standard input and closes it. It limits itself before
// it touches the file, opens it as the player will, and writes to its
// standard output its processor time as it starts on the file ("start
// <ns>"), then the movie notes of the open; it ends with 0 when the file
// passed, 3 when the open refused it. Beyond its limits it is ended by the
// system (processor time), fails to allocate (address space), or is killed
// by its caller.
#include <errno.h>
#include <malloc.h>
#include <sys/resource.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "dshow/media_reader.h"
#include "dshow/movie_budget.h"
#include "dshow/movie_limits.h"
#include "platform/dshow.h"
#include "platform/movie_checker.h"

namespace {

constexpr int kPassed = 0, kRefused = 3, kMisused = 4;

// A field of /proc/self/status in bytes (its kB), 0 when unknown.
std::int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
    return 0;
}

// The processor time it has taken so far, whole seconds rounded up.
rlim_t ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
}

bool Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

// Built with the address sanitizer (a test build), an allocation beyond the
// address space left fails as it does in a plain build, rather than ending
// the checker with a report.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

int main(int argc, char** argv) {
    if (argc != 2) return kMisused;
    // Ends with its caller's process, also one that ended before this line
    // (then its parent is another), whichever of the caller's threads
    // started it (the system's signal at a parent's death follows the
    // thread, and a checker waiting may serve another).
    const pid_t parent = ::getppid();
    if (std::to_string(parent) != argv[1]) return kMisused;
    std::thread([parent] {
        while (::getppid() == parent) ::usleep(5000);
        ::_exit(kMisused);
    }).detach();
    // Loaded ahead of need, and the library set up, it waits here for the
    // file's name.
    MediaReader::PrepareAhead();
    std::string path;
    char bytes[4096];
    for (ssize_t got; (got = ::read(0, bytes, sizeof bytes)) != 0;) {
        if (got < 0 && errno != EINTR) return kMisused;
        if (got > 0) path.append(bytes, static_cast<std::size_t>(got));
        if (path.size() > 65536) return kMisused;
    }
    // The caller's folder, then the name as the caller has it.
    const std::size_t split = path.find('\0');
    if (split == std::string::npos || split + 1 == path.size()) return kMisused;
    if (split > 0 && ::chdir(path.substr(0, split).c_str()) != 0) return kMisused;
    path.erase(0, split + 1);
    // What it maps before the file (the libraries; under the sanitizers their
    // reserved shadow) is not the file's doing: the limit is on what comes after.
    const std::int64_t startBytes = StatusBytes("VmSize"), startPeak = StatusBytes("VmPeak");
    // One arena of the allocator, not one reserved for each thread.
    ::mallopt(M_ARENA_MAX, 1);
    static_assert(kMovieCheckAddressBytes - kMovieCheckGrowthBytes >= static_cast<std::int64_t>(kMaxLibraryAllocation));
    if (!Limit(RLIMIT_CORE, 0, 0) || !Limit(RLIMIT_NOFILE, kMovieCheckFiles, kMovieCheckFiles) ||
        !Limit(RLIMIT_CPU, ProcessorSeconds() + kMovieCheckProcessorSeconds,
               ProcessorSeconds() + kMovieCheckProcessorSeconds + 1) ||
        startBytes <= 0 ||
        !Limit(RLIMIT_AS, static_cast<rlim_t>(startBytes + kMovieCheckAddressBytes),
               static_cast<rlim_t>(startBytes + kMovieCheckAddressBytes)))
        return kMisused;

    // Its processor time as it starts on the file, the first line its
    // caller reads: what comes after is the file's doing.
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    std::printf("start %lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
    std::fflush(stdout);
    MediaReader reader;
    auto budget = std::make_shared<MovieBudget>(path);
    bool passed = false;
    {
        const MovieBudget::Work work(*budget);
        passed = reader.Trial(path, budget);
    }
    std::string line;
    while (PlatformTakeMovieNote(&line)) std::printf("%s\n", line.c_str());
    // An allocation refused by the limit may have been passed over by the
    // library: the growth tells.
    const std::int64_t peak = StatusBytes("VmPeak");
    const std::int64_t grown = peak > startPeak ? peak - startBytes : 0;
    if (grown > kMovieCheckGrowthBytes) {
        passed = false;
        std::printf("movie: %s's open came to %lld MiB, more than the %lld MiB the movie checker lets it grow by; it is "
                    "not played\n",
                    path.c_str(), static_cast<long long>(grown >> 20), static_cast<long long>(kMovieCheckGrowthBytes >> 20));
    }
    std::fflush(stdout);
    // Its caller waits for the end: nothing of the process need be undone.
    ::_exit(passed ? kPassed : kRefused);
}
