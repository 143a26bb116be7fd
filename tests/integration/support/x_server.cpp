/*
 * Starts a private Xvfb at a chosen depth, with or without GLX and indirect GLX, learns its
 * display number through a pipe passed as -displayfd, and stops it on End or on destruction.
 * WindowWatch keeps an Xlib connection of its own, subscribed to the root window's substructure
 * events. Through it, Made gathers the top-level windows created since the watch opened, and
 * MappedWindowOf finds a viewable top-level window whose _NET_WM_PID is a given process.
 * PseudoColorVisual opens a short connection only to look up a visual id.
 */
#include "integration/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/no_progress.h"

extern char** environ;

namespace xserver {

namespace {

// The display number Xvfb writes to its -displayfd once it listens; empty
// when it ends or says nothing while it uses no processor time for the
// no-progress limit.
std::string ReadDisplayNumber(pid_t server, int fd) {
    std::string number;
    ProgressWatch watch;
    for (;;) {
        if (!watch.GoesOn(ProcessorTicks(server))) return {};
        pollfd p{fd, POLLIN, 0};
        // The 100 ms poll returns control often enough for the watch to judge progress while Xvfb
        // starts.
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        // End of file or an error means the server ended or closed the pipe before finishing a
        // line.
        if (read(fd, &c, 1) != 1) return {};
        if (c == '\n') return number;
        number += c;
    }
}

Display* Of(void* display) { return static_cast<Display*>(display); }

// A window gone by the time a request reaches the server is no failure of
// the test's own: Xlib's default would end the process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XServer::XServer(bool glx, int depth, bool indirectGlx) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    // -noreset: an X server resets once its last client has gone, and a
    // client that connects meanwhile is refused; a test may start one game
    // after another.
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x" + std::to_string(depth),
                                     "-noreset", "-nolisten", "tcp"};
    // Xvfb's "-extension NAME" turns that extension off.
    if (!glx) args.insert(args.end(), {"-extension", "GLX"});
    if (indirectGlx) args.push_back("+iglx");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, whose descriptor number was passed as -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets the read see end of file once Xvfb exits, instead of
    // waiting on a pipe no one will write to.
    close(fds[1]);
    const std::string number = pid_ > 0 ? ReadDisplayNumber(pid_, fds[0]) : "";
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
    else End();
}

XServer::~XServer() { End(); }

bool XServer::End() {
    // Returns true when there is no server or it left after SIGTERM, and false when it had to be
    // killed. Resetting pid_ makes the destructor's second call do nothing.
    if (pid_ <= 0) return true;
    kill(pid_, SIGTERM);
    ProgressWatch watch;
    int status = 0;
    while (watch.GoesOn(ProcessorTicks(pid_))) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        usleep(5000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return false;
}

WindowWatch::WindowWatch(const std::string& display) {
    // The handler is set for the whole process and stays installed after the watch closes.
    XSetErrorHandler(IgnoreErrors);
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // Syncing makes the event selection take effect before the game starts, so none of its first
    // windows are missed.
    XSync(d, False);
    display_ = d;
}

WindowWatch::~WindowWatch() { Close(); }

void WindowWatch::Close() {
    if (display_ != nullptr) XCloseDisplay(Of(display_));
    display_ = nullptr;
}

const std::vector<MadeWindow>& WindowWatch::Made() {
    Display* d = Of(display_);
    if (d == nullptr) return made_;
    // Drains only what is already queued. made_ grows across calls and is still returned after
    // Close.
    while (XPending(d) > 0) {
        XEvent event{};
        XNextEvent(d, &event);
        // Only direct children of the root are counted, not windows nested inside them.
        if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(d))
            made_.push_back({event.xcreatewindow.window, event.xcreatewindow.width, event.xcreatewindow.height});
    }
    return made_;
}

unsigned long WindowWatch::MappedWindowOf(pid_t pid) {
    Display* d = Of(display_);
    if (d == nullptr) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are examined, and the first one in the order XQueryTree
    // reports them that matches is returned.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr && format == 32 && items == 1 && *reinterpret_cast<long*>(data) == pid &&
            XGetWindowAttributes(d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            found = children[i];
        if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
}

unsigned long PseudoColorVisual(const std::string& display, int depth) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return 0;
    XVisualInfo info{};
    // XMatchVisualInfo returns zero when the screen has no visual of that depth and class, which
    // gives 0.
    const unsigned long id = XMatchVisualInfo(d, DefaultScreen(d), depth, PseudoColor, &info) != 0 ? info.visualid : 0;
    XCloseDisplay(d);
    return id;
}

}  // namespace xserver
