/*
 * Keeps the state all waits share: the no-progress limit and a clock a test can move by hand, both
 * atomics so waits on other threads see changes. The scoped classes set each for their lifetime
 * and put back the earlier limit or the real clock at their end. ProcessorTicks reads a process's
 * processor use from /proc, and ProgressWatch turns any such measure into a verdict on whether to
 * keep waiting.
 */
#include "support/no_progress.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long long> g_limitMs{kNoProgressWait.count()};
// The hand-moved clock's time since the steady clock's epoch, while one lives.
std::atomic<bool> g_byHand{false};
// Held as a count of steady-clock ticks so it fits an atomic.
std::atomic<Clock::rep> g_handTime{0};

}  // namespace

std::chrono::milliseconds NoProgressLimit() { return std::chrono::milliseconds(g_limitMs.load()); }

// The earlier limit is saved, so nested scopes restore the outer one.
ScopedNoProgressLimit::ScopedNoProgressLimit(std::chrono::milliseconds limit) : before_(NoProgressLimit()) {
    g_limitMs = limit.count();
}

ScopedNoProgressLimit::~ScopedNoProgressLimit() { g_limitMs = before_.count(); }

Clock::time_point NoProgressNow() {
    return g_byHand ? Clock::time_point(Clock::duration(g_handTime.load())) : Clock::now();
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(NoProgressNow().time_since_epoch()).count();
}

ScopedNoProgressClock::ScopedNoProgressClock() {
    // Starts at the real time, so deadlines taken just before stay meaningful.
    g_handTime = Clock::now().time_since_epoch().count();
    g_byHand = true;
}

ScopedNoProgressClock::~ScopedNoProgressClock() { g_byHand = false; }

void ScopedNoProgressClock::Advance(std::chrono::milliseconds by) {
    g_handTime += std::chrono::duration_cast<Clock::duration>(by).count();
}

long long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    // Fields after the command's closing parenthesis: state is the third of
    // the line, utime and stime the 14th and 15th.
    std::size_t at = text.rfind(')');
    if (at == std::string::npos) return -1;
    std::istringstream fields(text.substr(at + 1));
    std::string field;
    long long user = 0, system = 0;
    // The first token after ')' is the state, the line's third field, hence i starts at 3; fields
    // 14 and 15 are utime and stime.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoll(field);
        if (i == 15) system = std::stoll(field);
    }
    return user + system;
}

ProgressWatch::ProgressWatch(std::chrono::milliseconds limit, std::chrono::milliseconds cap)
    : start_(NoProgressNow()), movedAt_(start_), limit_(limit), cap_(cap) {}

bool ProgressWatch::GoesOn(long long measure) {
    const Clock::time_point now = NoProgressNow();
    // The first call always counts as movement, whatever the measure, so the limit runs from then.
    if (first_ || measure != last_) {
        first_ = false;
        last_ = measure;
        movedAt_ = now;
    }
    // With a 30000 ms limit and a measure unchanged since a call at t, a call at t + 30001 ms
    // returns false.
    return now - movedAt_ <= limit_ && now - start_ <= cap_;
}
