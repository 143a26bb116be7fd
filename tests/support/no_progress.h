// The tests' waits end on progress, not on a total time: a wait gives up once
// nothing it watches has moved (no byte through, no frame, no processor
// time used, nothing it waits for come) for the no-progress limit, and goes
// on for as long as things move, up to a far total cap that only work which
// moves without end reaches. On a machine busy with other work the same
// exchange may take many times as long as on a quiet one; work that stops
// still fails its test, after the limit.
#pragma once

#include <sys/types.h>

// <chrono> whole does not build with the Shift-JIS execution character set;
// <thread> brings the clocks.
#include <thread>

// Far above any single step's need, however busy the machine: a passing
// test never waits it out.
constexpr std::chrono::milliseconds kNoProgressWait{30000};

// The most a wait goes on while what it watches keeps moving (work that
// spins without end moves its processor time).
constexpr std::chrono::milliseconds kTotalWaitCap{300000};

// The limit in force: kNoProgressWait, unless a ScopedNoProgressLimit lives.
std::chrono::milliseconds NoProgressLimit();

// Sets the no-progress limit for as long as it lives: the waits' own tests
// shorten it, to see a stalled wait fail quickly.
class ScopedNoProgressLimit {
public:
    explicit ScopedNoProgressLimit(std::chrono::milliseconds limit);
    ~ScopedNoProgressLimit();
    ScopedNoProgressLimit(const ScopedNoProgressLimit&) = delete;
    ScopedNoProgressLimit& operator=(const ScopedNoProgressLimit&) = delete;

private:
    std::chrono::milliseconds before_;
};

// The clock the waits measure the limit on: the steady clock, unless a
// ScopedNoProgressClock lives.
std::chrono::steady_clock::time_point NoProgressNow();
// NoProgressNow in milliseconds, for code that keeps to plain numbers.
long long NowMs();

// A clock the test moves by hand, in force for as long as it lives: a test
// of a shortened limit sets the time between the events it makes itself, so
// that no wait of a thread for a processor counts as time gone by.
class ScopedNoProgressClock {
public:
    ScopedNoProgressClock();
    ~ScopedNoProgressClock();
    ScopedNoProgressClock(const ScopedNoProgressClock&) = delete;
    ScopedNoProgressClock& operator=(const ScopedNoProgressClock&) = delete;
    void Advance(std::chrono::milliseconds by);
};

// The processor time a process has used (user and system, all its threads),
// in clock ticks, or -1 once it is gone: a measure of progress for a wait on
// a process, which moves while it works and stands while it waits.
long long ProcessorTicks(pid_t pid);

// A wait's account of what it watches. Call GoesOn with a measure of the
// work done so far (any change counts as progress): false once the measure
// has not changed for `limit`, or `cap` has passed since the watch began.
class ProgressWatch {
public:
    explicit ProgressWatch(std::chrono::milliseconds limit = NoProgressLimit(),
                           std::chrono::milliseconds cap = kTotalWaitCap);
    bool GoesOn(long long measure);

private:
    std::chrono::steady_clock::time_point start_, movedAt_;
    std::chrono::milliseconds limit_, cap_;
    long long last_ = 0;
    bool first_ = true;
};
