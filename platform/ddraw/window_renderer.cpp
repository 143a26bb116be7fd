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
// Never destroyed: a caller may still reach it while the process exits.
std::string& g_note = *new std::string;  // what draws the newest window, until taken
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

// The name the current OpenGL context gives its implementation
// (GL_RENDERER); empty when it names none.
std::string OpenGlImplementation() {
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// For the log: SDL's renderer, and the OpenGL implementation it draws through.
std::string OpenGlDescribed(SDL_Renderer* renderer, const std::string& implementation) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    return std::string("drawn through OpenGL (SDL's ") + info.name + " renderer, " + implementation + ")";
}

// Gives a window made for OpenGL the renderer `wanted`; false, with the
// reason, when it fails, an X error came while it was tried, or its context
// names no OpenGL implementation (the renderer is let go then). A context
// without a name draws nothing: indirect GLX (LIBGL_ALWAYS_INDIRECT) on a
// server that has no OpenGL of its own gives one.
bool TryOpenGlRenderer(SDL_Window* window, const OpenGlRenderer& wanted, XErrorWatch& watch, std::string* why) {
    // No vertical-sync wait: the program paces itself.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, RenderDriverIndex(wanted.name), 0);
    if (renderer == nullptr) *why = std::string("the ") + wanted.name + " renderer failed: " + SDL_GetError();
    const std::string implementation = renderer != nullptr ? OpenGlImplementation() : "";
    const std::string error = watch.FirstError(window);
    if (!error.empty()) *why = error + " while OpenGL was tried";
    else if (renderer != nullptr && implementation.empty()) *why = "its context names no renderer: GL_RENDERER is empty";
    if (renderer != nullptr && (!error.empty() || implementation.empty())) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        watch.FirstError(window);
    }
    if (renderer != nullptr) Note(OpenGlDescribed(renderer, implementation), true);
    return renderer != nullptr;
}

// Gives the window SDL's software renderer; false, with SDL's reason, when
// there is none for it (a display whose pixel format SDL does not know, as
// an 8-bit one's).
bool DrawInSoftware(SDL_Window* window, const std::string& why, std::string* whyNot) {
    // Into the window's own X image: left to itself SDL would draw the
    // window's picture through one of its OpenGL renderers.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int software = RenderDriverIndex("software");
    if (software >= 0 && SDL_CreateRenderer(window, software, 0) != nullptr) {
        Note("drawn in software: " + why, false);
        return true;
    }
    *whyNot = software >= 0 ? SDL_GetError() : "SDL has no software renderer";
    Note("no renderer: " + *whyNot, false);
    return false;
}

// Said once: a window that nothing can draw in is not made, rather than
// left black while it is said to be drawn.
void SayUndrawable(const std::string& whyNotSoftware, const std::string& whyNotOpenGl) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "kelvo: this display cannot be drawn on (in software: %s%s%s); no window is made\n",
                 whyNotSoftware.c_str(), whyNotOpenGl.empty() ? "" : "; OpenGL: ", whyNotOpenGl.c_str());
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
    }
    if (window == nullptr) window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (window == nullptr || drawn) return window;
    // Errors of the attempt that had no window to be waited for by.
    const std::string error = watch.FirstError(window);
    if (why.empty()) why = error;
    std::string whyNot;
    if (!DrawInSoftware(window, why, &whyNot)) {
        SayUndrawable(whyNot, wanted != nullptr ? why : "");
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // The game turns its log off: said where a player starting it sees it.
    if (wanted != nullptr)
        std::fprintf(stderr, "kelvo: OpenGL cannot draw the window (%s); it is drawn in software\n", why.c_str());
    return window;
}

bool PlatformMakeWindowRenderer(void* sdlWindow) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (window == nullptr) return false;
    if (SDL_GetRenderer(window) != nullptr) return true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    std::string why = "the window was not made for OpenGL";
    std::string whyNotOpenGl;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        if (const OpenGlRenderer* wanted = RendererToTry(&why)) {
            XErrorWatch watch;
            bool drawn = false;
            RunMindingLostDisplay([&] { drawn = TryOpenGlRenderer(window, *wanted, watch, &why); });
            if (drawn) return true;
            g_openGlFailed = true;
            whyNotOpenGl = why;
        }
    }
    std::string whyNot;
    if (DrawInSoftware(window, why, &whyNot)) return true;
    SayUndrawable(whyNot, whyNotOpenGl);
    return false;
}

bool PlatformTakeRendererNote(std::string* line) {
    std::lock_guard lock(g_noteMutex);
    if (g_note.empty()) return false;
    *line = std::move(g_note);
    g_note.clear();
    return true;
}

int PlatformWindowThroughOpenGl() { return g_throughOpenGl.load(); }
