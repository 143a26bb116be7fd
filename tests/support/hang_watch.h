// A watch over a piece of a test that, were the code under test wrong, would
// wait where nothing can wake it (a read of a kernel file that waits for the
// next kernel message): once the thread that made the watch has used no
// processor time for the no-progress limit (it sleeps in the wait), or past
// a far total cap, the test process ends, failing, with a line saying what
// waited, instead of holding up the whole run.
#pragma once

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/no_progress.h"

class HangWatch {
public:
    explicit HangWatch(std::string what) : what_(std::move(what)) {
        clockid_t watched = CLOCK_THREAD_CPUTIME_ID;
        pthread_getcpuclockid(pthread_self(), &watched);
        watcher_ = std::thread([this, watched] {
            ProgressWatch watch;
            while (!done_) {
                timespec used{};
                clock_gettime(watched, &used);
                if (!watch.GoesOn(used.tv_sec * 1'000'000'000LL + used.tv_nsec)) {
                    std::fprintf(stderr, "Failure: %s (still waiting, no progress)\n", what_.c_str());
                    std::fflush(stderr);
                    std::_Exit(1);
                }
                ::usleep(50 * 1000);
            }
        });
    }
    ~HangWatch() {
        done_ = true;
        watcher_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    std::string what_;
    std::atomic<bool> done_{false};
    std::thread watcher_;
};
