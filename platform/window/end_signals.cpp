// A session's end (SIGHUP), a terminal's Ctrl+C (SIGINT) and a plain kill
// (SIGTERM) reach a program as its window's close does: it ends as on a
// close, saving what it saves then. A second such signal ends it at once,
// with the signal's own status. A signal whose disposition the program set
// itself (its own handler, or ignored) is left to it. Runs whose backend a
// test selects in code are left alone.
//
// The handler only sets a flag (and, the second time, gives the signal back
// to its default); the message pump looks at the flag and posts the close.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "window/window_state.h"

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_pending{0};  // a signal whose close is not yet posted
std::atomic<bool> g_received{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read and written in a signal handler");

void OnEndSignal(int signal) {
    if (g_received.exchange(true)) {
        // Taken again once the handler returns: the default ends the process.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_pending.store(signal);
}

}  // namespace

void WatchEndSignals() {
    static const bool watching = [] {
        if (!PlatformIsProgramRun()) return false;
        for (int signal : kEndSignals) {
            struct sigaction current{};
            if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction ours{};
            ours.sa_handler = OnEndSignal;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            sigaction(signal, &ours, nullptr);
        }
        return true;
    }();
    (void)watching;
}

void DeliverEndSignal() {
    if (g_pending.load(std::memory_order_relaxed) == 0) return;
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    bool closed = false;
    for (auto& [key, window] : s.windows) {
        if (!window.visible || window.messageOnly) continue;
        window.scripted.push_back(PlatformWindowEvent{});
        closed = true;
    }
    if (!closed) return;  // kept for the first window shown
    const char* name = sigabbrev_np(g_pending.exchange(0));
    std::fprintf(stderr, "kelvo: SIG%s: the program is closed as its window's close does; a second one ends it at once\n",
                 name != nullptr ? name : "?");
}
