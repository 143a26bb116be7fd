// The renderer an SDL window's frames are shown through, and the window made
// for it. Left to choose, SDL tries its OpenGL renderers first and makes the
// X window anew for each whose kind the window was not made for (on an X
// server without GLX, every one of them), so that whatever had learned the
// first window (a close sent to it) is lost: here the renderer is chosen
// before the window is made, and asked for by name. OpenGL is tried once: a
// display that refuses it in any way (no library, no context, an X error)
// gets the window drawn in software, as does SDL_RENDER_DRIVER=software.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "ddraw/display_internal.h"
#include "kernel/display_loss.h"
#include "kernel/x_error_watch.h"
#include "platform/display.h"
#include "platform/kernel.h"

namespace {

// SDL's renderers that draw through OpenGL, and the context each asks for:
// a window made for another context would be made anew by the renderer.
struct OpenGlRenderer {
    const char* name;
    int profile, major, minor;
};
constexpr OpenGlRenderer kOpenGlRenderers[] = {{"opengl", 0, 2, 1},
                                               {"opengles2", SDL_GL_CONTEXT_PROFILE_ES, 2, 0},
                                               {"opengles", SDL_GL_CONTEXT_PROFILE_ES, 1, 1}};

// Video thread: set once OpenGL failed on the display; every window is drawn
// in software from then on, never tried again.
bool g_openGlFailed = false;

std::mutex g_noteMutex;
std::string g_note;  // what draws the newest window, until taken
std::atomic<int> g_throughOpenGl{-1};

void Note(const std::string& line, bool throughOpenGl) {
    std::lock_guard lock(g_noteMutex);
    g_note = "window: " + line;
    g_throughOpenGl = throughOpenGl ? 1 : 0;
    OutputDebugStringA((g_note + "\n").c_str());
}

// The index of SDL's render driver of that name, or -1.
int RenderDriverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, name) == 0) return i;
    }
    return -1;
}

// The OpenGL renderer to try: the one SDL_RENDER_DRIVER names, else (unset,
// or naming none of them, as SDL itself goes on) OpenGL's. Null, with the
// reason, when the window is to be drawn in software.
const OpenGlRenderer* RendererToTry(std::string* why) {
    if (g_openGlFailed) {
        *why = "OpenGL failed on this display before";
        return nullptr;
    }
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked != nullptr && SDL_strcasecmp(asked, "software") == 0) {
        *why = "SDL_RENDER_DRIVER asks for it";
        return nullptr;
    }
    for (const OpenGlRenderer& r : kOpenGlRenderers)
        if (asked != nullptr && SDL_strcasecmp(asked, r.name) == 0 && RenderDriverIndex(r.name) >= 0) return &r;
    if (RenderDriverIndex("opengl") >= 0) return &kOpenGlRenderers[0];
    *why = "SDL has no OpenGL renderer";
    return nullptr;
}

// For the log: SDL's renderer, and the OpenGL implementation it draws through.
std::string OpenGlDescribed(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::string text = std::string("drawn through OpenGL (SDL's ") + info.name + " renderer";
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name != nullptr) text += std::string(", ") + reinterpret_cast<const char*>(name);
    return text + ")";
}

// Gives a window made for OpenGL the renderer `wanted`; false, with the
// reason, when it fails or an X error came while it was tried (the renderer
// is let go then).
bool TryOpenGlRenderer(SDL_Window* window, const OpenGlRenderer& wanted, XErrorWatch& watch, std::string* why) {
    // No vertical-sync wait: the program paces itself.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, RenderDriverIndex(wanted.name), 0);
    if (renderer == nullptr) *why = std::string("the ") + wanted.name + " renderer failed: " + SDL_GetError();
    const std::string described = renderer != nullptr ? OpenGlDescribed(renderer) : "";
    const std::string error = watch.FirstError(window);
    if (!error.empty()) {
        *why = error + " while OpenGL was tried";
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        watch.FirstError(window);
    }
    if (renderer != nullptr) Note(described, true);
    return renderer != nullptr;
}

void DrawInSoftware(SDL_Window* window, const std::string& why) {
    // Into the window's own X image: left to itself SDL would draw the
    // window's picture through one of its OpenGL renderers.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int software = RenderDriverIndex("software");
    if (software >= 0 && SDL_CreateRenderer(window, software, 0) != nullptr) Note("drawn in software: " + why, false);
    else Note(std::string("no renderer: ") + SDL_GetError(), false);
}

}  // namespace

void* PlatformMakeRenderedWindow(const char* title, int x, int y, int width, int height, unsigned flags) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    std::string why;
    const OpenGlRenderer* wanted = RendererToTry(&why);
    SDL_Window* window = nullptr;
    bool drawn = false;
    XErrorWatch watch;
    if (wanted != nullptr) {
        // Whether OpenGL can be had is known only once its library loads and
        // gives a context. The window made for OpenGL holds the library
        // itself, so it is loaded here once, not twice.
        const bool tried = RunMindingLostDisplay([&] {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, wanted->profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, wanted->major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, wanted->minor);
            if (SDL_GL_LoadLibrary(nullptr) != 0) {
                why = std::string("no OpenGL: ") + SDL_GetError();
                return;
            }
            window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
            if (window == nullptr) why = std::string("no window for OpenGL: ") + SDL_GetError();
            SDL_GL_UnloadLibrary();
            if (window != nullptr) drawn = TryOpenGlRenderer(window, *wanted, watch, &why);
        });
        if (!tried) why = "the display takes no connection for OpenGL";
        g_openGlFailed = !drawn;
        // The game turns its log off: said where a player starting it sees it.
        if (!drawn)
            std::fprintf(stderr, "kelvo: OpenGL cannot draw the window (%s); it is drawn in software\n", why.c_str());
    }
    if (window == nullptr) window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (window != nullptr && !drawn) {
        // Errors of the attempt that had no window to be waited for by.
        const std::string error = watch.FirstError(window);
        DrawInSoftware(window, why.empty() ? error : why);
    }
    return window;
}

void PlatformMakeWindowRenderer(void* sdlWindow) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (window == nullptr || SDL_GetRenderer(window) != nullptr) return;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    std::string why = "the window was not made for OpenGL";
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        if (const OpenGlRenderer* wanted = RendererToTry(&why)) {
            XErrorWatch watch;
            bool drawn = false;
            RunMindingLostDisplay([&] { drawn = TryOpenGlRenderer(window, *wanted, watch, &why); });
            if (drawn) return;
            g_openGlFailed = true;
        }
    }
    DrawInSoftware(window, why);
}

bool PlatformTakeRendererNote(std::string* line) {
    std::lock_guard lock(g_noteMutex);
    if (g_note.empty()) return false;
    *line = std::move(g_note);
    g_note.clear();
    return true;
}

int PlatformWindowThroughOpenGl() { return g_throughOpenGl.load(); }
