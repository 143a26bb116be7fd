// Kept apart from the other video thread code: the X headers' macros clash
// with the rest of the stand-in.
#include "kernel/display_loss.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kernel/video_thread.h"

namespace {

XIOErrorHandler g_previousHandler = nullptr;

// Xlib calls this once its connection is broken, and ends the process when
// it returns: on the video thread it never returns.
int OnBrokenConnection(Display* display) {
    if (OnVideoThread()) VideoThreadParkForLostDisplay();
    return g_previousHandler != nullptr ? g_previousHandler(display) : 0;
}

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
struct sigaction g_crashBefore[sizeof kCrashSignals / sizeof kCrashSignals[0]];

// Set while the video thread runs a minded attempt: where a crash of the
// lost display's making goes, and a connection of our own to its server.
thread_local sigjmp_buf* t_attempt = nullptr;
int g_witness = -1;

// Whether the witness connection has ended, as every connection does when
// the server ends: at once, or within a moment when the server is still
// closing its clients. A server that lives sends nothing on it.
bool ServerGone() {
    const int saved = errno;
    pollfd p{g_witness, POLLIN, 0};
    bool gone = poll(&p, 1, 2000) > 0;
    if (gone && (p.revents & (POLLHUP | POLLERR)) == 0) {
        char c = 0;
        const ssize_t n = recv(g_witness, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        gone = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    errno = saved;
    return gone;
}

void RestoreCrashHandlers() {
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &g_crashBefore[i], nullptr);
}

void OnCrash(int, siginfo_t*, void*) {
    if (t_attempt != nullptr && ServerGone()) siglongjmp(*t_attempt, 1);
    // Any other crash: the handler from before, at the same spot (a fault
    // comes again as the handler returns; abort raises again).
    RestoreCrashHandlers();
}

}  // namespace

void WatchForLostDisplay() {
    // One handler for the whole process (Xlib keeps only one), set once:
    // SDL's copy of Xlib is the one linked here.
    static const bool installed = [] {
        g_previousHandler = XSetIOErrorHandler(OnBrokenConnection);
        return true;
    }();
    (void)installed;
    // A write to a server that has gone (Xlib's, or the OpenGL driver's own
    // connection) must come back as an error, which Xlib takes for the
    // broken connection, not end the process with SIGPIPE. Only this thread
    // (and the threads the libraries start from it) writes to the display,
    // so the signal is blocked here alone: the program's own disposition,
    // which its children inherit, is never changed.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

bool RunMindingLostDisplay(const std::function<void()>& attempt) {
    // Another kind of display (Wayland's) has no X server to lose.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        attempt();
        return true;
    }
    xcb_connection_t* witness = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(witness) != 0) {
        xcb_disconnect(witness);
        return false;
    }
    g_witness = xcb_get_file_descriptor(witness);
    sigjmp_buf crashed;
    struct sigaction onCrash {};
    onCrash.sa_sigaction = OnCrash;
    onCrash.sa_flags = SA_SIGINFO;
    sigemptyset(&onCrash.sa_mask);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &onCrash, &g_crashBefore[i]);
    if (sigsetjmp(crashed, 1) == 0) {
        t_attempt = &crashed;
        attempt();
    } else {
        // Left where it crashed: the library is never used again.
        t_attempt = nullptr;
        RestoreCrashHandlers();
        VideoThreadParkForLostDisplay();
    }
    t_attempt = nullptr;
    RestoreCrashHandlers();
    g_witness = -1;
    xcb_disconnect(witness);
    return true;
}
