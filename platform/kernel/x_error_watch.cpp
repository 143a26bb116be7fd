// Kept apart: the X headers' macros clash with the rest of the stand-in.
#include "kernel/x_error_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

// Only the video thread calls Xlib, one watch at a time.
XErrorHandler g_before = nullptr;
bool g_kept = false;
XErrorEvent g_first{};

int KeepError(Display*, XErrorEvent* error) {
    if (!g_kept) g_first = *error;
    g_kept = true;
    return 0;
}

}  // namespace

XErrorWatch::XErrorWatch() {
    g_kept = false;
    g_before = XSetErrorHandler(KeepError);
}

XErrorWatch::~XErrorWatch() { XSetErrorHandler(g_before); }

std::string XErrorWatch::FirstError(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = nullptr;
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        display = info.info.x11.display;
    if (display != nullptr) XSync(display, False);
    if (!g_kept) return {};
    char text[160] = "";
    if (display != nullptr) XGetErrorText(display, g_first.error_code, text, sizeof text);
    char described[256];
    std::snprintf(described, sizeof described, "X error %d (%s) on request %d.%d", g_first.error_code, text,
                  g_first.request_code, g_first.minor_code);
    return described;
}
