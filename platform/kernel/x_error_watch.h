// X errors met while the video thread tries what a display may refuse
// (OpenGL). Xlib keeps one error handler for the whole process, and its
// default ends the process at the first error; for the length of a watch the
// errors are kept instead, for the attempt to judge itself by.
#pragma once

#include <SDL.h>

#include <string>

class XErrorWatch {
public:
    XErrorWatch();   // from here on X errors are kept
    ~XErrorWatch();  // the handler from before decides again
    XErrorWatch(const XErrorWatch&) = delete;
    XErrorWatch& operator=(const XErrorWatch&) = delete;

    // Waits until the display of `window` has answered every request sent so
    // far, so that the errors they cause are in, and describes the first
    // error kept; empty when none came.
    std::string FirstError(SDL_Window* window);
};
