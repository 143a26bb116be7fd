// The display's connection breaking under the program: an X server that shuts
// down, a session that ends. Xlib's own answer is to end the process on the
// spot, from whichever thread found it out, while the rest of the program
// still runs; here the video thread stops instead and the program ends as
// when its window is closed.
#pragma once

#include <functional>

// Video thread, before SDL's video starts: a broken X connection found out on
// the video thread parks it (VideoThreadParkForLostDisplay). Found out on
// another thread, Xlib's handler from before still decides. SIGPIPE is
// blocked on the calling thread.
void WatchForLostDisplay();

// Video thread: runs `attempt`, a first use of a library that talks to the X
// server past Xlib (OpenGL's: on a broken connection it reads replies that
// never came, and crashes). A crash in it while the display's server is gone
// parks the thread as a lost display does; any other crash stays the crash it
// is. False, with nothing run, when the display takes no connection of ours.
bool RunMindingLostDisplay(const std::function<void()>& attempt);
