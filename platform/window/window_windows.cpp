// Window classes and windows: creation, destruction, showing, position,
// style, and the questions the framework asks about them.
#include <cctype>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "window/window_state.h"

namespace {

// Height of the caption band; it is added to the top edge of a captioned window's frame, on top of
// the one-unit border.
constexpr int kCaptionHeight = 20;

// Widths of the border on each side, between a window's outer rectangle and its client area.
struct Frame {
    LONG left, top, right, bottom;
};

// Only a full caption and a client edge give a frame. A caption gives {1, 21, 1, 1}, a client edge
// adds 2 on every side, and both give {3, 23, 3, 3}. Any other style has a zero frame, so its
// client area is the whole window.
Frame FrameFor(DWORD style, DWORD exStyle) {
    Frame f{0, 0, 0, 0};
    // Both bits of WS_CAPTION must be set. A style with only WS_BORDER gets no frame at all.
    if ((style & WS_CAPTION) == WS_CAPTION) f = {1, 1 + kCaptionHeight, 1, 1};
    if (exStyle & WS_EX_CLIENTEDGE) {
        f.left += 2;
        f.top += 2;
        f.right += 2;
        f.bottom += 2;
    }
    return f;
}

// The lock is held only to read the procedure pointer, so the caller can call the procedure after
// the mutex is released. An unknown handle gives null.
WNDPROC ProcOf(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    return w != nullptr ? w->proc : nullptr;
}

// False for an unknown handle, and for a window created on any other thread.
bool OwnedByCaller(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    return w != nullptr && w->ownerThread == GetCurrentThreadId();
}

}  // namespace

// The state is allocated on the heap and never freed, so calls made while other statics are being
// destroyed still find it.
WindowSystemState& Windows() {
    static WindowSystemState& state = *new WindowSystemState;  // never destroyed
    return state;
}

// The caller holds the mutex. The pointer into the map stays valid until that window's entry is
// erased, since map nodes do not move when other windows are added or removed.
PlatformWindow* FindWindowLocked(HWND window) {
    auto& s = Windows();
    auto it = s.windows.find(reinterpret_cast<std::uintptr_t>(window));
    return it == s.windows.end() ? nullptr : &it->second;
}

// The display shows the window's client area, and frames go to its SDL window.
void SyncDisplayLocked(const PlatformWindow& window) {
    // Every call resets the display to this window's client rectangle, so the window that was
    // synced most recently is the one shown.
    PlatformDisplaySetClientRect(ClientRectOf(window));
    if (window.sdl != nullptr) PlatformAttachPresentWindow(window.sdl);
}

// The outer rectangle is shrunk by the frame. For example, {0, 0, 640, 480} with a caption and no
// client edge gives {1, 21, 639, 479}, which is 638 by 458.
RECT ClientRectOf(const PlatformWindow& window) {
    Frame f = FrameFor(window.style, window.exStyle);
    RECT r{window.rect.left + f.left, window.rect.top + f.top, window.rect.right - f.right,
           window.rect.bottom - f.bottom};
    // A window smaller than its frame gets an empty client rectangle at its client corner instead
    // of an inverted one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Window and class names are compared case-insensitively through this. Null becomes an empty
// string, and each char goes through unsigned char so that bytes above 127 are valid toupper
// input.
std::string UpperCase(const char* text) {
    std::string out = text != nullptr ? text : "";
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// ---- classes -------------------------------------------------------------------------------

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    // The class name and the procedure are required, because windows take both from the class.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    std::string key = UpperCase(windowClass->lpszClassName);
    // The check ignores case, so registering "Main" after "MAIN" fails.
    if (s.classes.count(key) != 0) {
        SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
        return 0;
    }
    WindowClass entry;
    // The whole struct is copied, so later changes to the caller's struct do not reach the class.
    entry.wc = *windowClass;
    entry.name = windowClass->lpszClassName;
    entry.wc.lpszClassName = nullptr;  // the caller's string need not outlive the call
    s.classes.emplace(key, entry);
    // The atom is 0xC000 plus the number of registered classes, so the first class gets 0xC001 and
    // the second 0xC002.
    return static_cast<ATOM>(0xC000 + s.classes.size());
}

// Fails while any window, message-only ones included, still uses the class. It also fails for a
// name that was never registered. The instance argument is ignored.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    std::string key = UpperCase(className);
    for (const auto& [handle, window] : s.windows)
        if (UpperCase(window.className.c_str()) == key) return FALSE;  // still in use
    return s.classes.erase(key) != 0 ? TRUE : FALSE;
}

// Gives the stored copy of the class. Its name pointer is the caller's own string, because the
// stored copy holds none.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
    if (className == nullptr || windowClass == nullptr) return FALSE;
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(UpperCase(className));
    if (it == s.classes.end()) {
        SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
        return FALSE;
    }
    *windowClass = it->second.wc;
    windowClass->lpszClassName = className;
    return TRUE;
}

// A null class or title matches any value, and message-only windows are never found. The map is
// ordered by handle value, so among several matches the one with the lowest handle wins.
HWND FindWindowA(LPCSTR className, LPCSTR title) {
    std::string key = UpperCase(className);
    {
        auto& s = Windows();
        std::lock_guard lock(s.mutex);
        for (const auto& [handle, window] : s.windows) {
            if (window.messageOnly) continue;
            if (className != nullptr && UpperCase(window.className.c_str()) != key) continue;
            if (title != nullptr && window.title != title) continue;
            return window.handle;
        }
    }
    // Another running program's window: not a window of ours, but non-null
    // so the caller knows one exists.
    if (className != nullptr && SdlBackend() && ClassLockHeldElsewhere(key))
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFF0));
    return nullptr;
}

// ---- windows -------------------------------------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    // Creation runs in order under the lock: look up the class, build the entry, make the SDL
    // window, and insert it. WM_CREATE and the first show happen only after the lock is released.
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    {
        auto& s = Windows();
        std::lock_guard lock(s.mutex);
        // Set through PlatformRefuseWindowCreation. While it is set, every creation fails before
        // the class is even looked up.
        if (s.refuseCreation) {
            SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
            return nullptr;
        }
        // A null class name becomes an empty key and normally finds no class.
        auto cls = s.classes.find(UpperCase(className));
        if (cls == s.classes.end()) {
            SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
            return nullptr;
        }
        PlatformWindow window;
        window.handle = reinterpret_cast<HWND>(s.nextWindow);
        // The window keeps the spelling the class was registered with, not the caller's.
        window.className = cls->second.name;
        window.title = title != nullptr ? title : "";
        window.proc = cls->second.wc.lpfnWndProc;
        window.ownerThread = GetCurrentThreadId();
        // WS_VISIBLE is stripped, so the window starts hidden. The ShowWindow call after WM_CREATE
        // then shows it and runs the first activation, and GetWindowLongA puts the bit back from
        // the visible flag.
        window.style = style & ~WS_VISIBLE;
        window.exStyle = exStyle;
        window.topmost = (exStyle & WS_EX_TOPMOST) != 0;
        // Negative sizes become zero. For example, x 10 with width -5 gives left 10 and right 10.
        window.rect = {x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
        window.messageOnly = parent == HWND_MESSAGE;
        // Signal watching starts with the first window that is not message-only. A program with
        // only message-only windows never watches.
        if (!window.messageOnly) WatchEndSignals();
        if (SdlBackend() && !window.messageOnly) {
            // On failure nothing is stored and the handle counter does not advance, so the next
            // attempt gets the same handle.
            if (!PlatformStartBackend() || !SdlCreateWindow(window)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            ClassLockAcquire(UpperCase(className));
        }
        // Handles step by 4, so every window made in this process gets a distinct value.
        s.nextWindow += 4;
        handle = window.handle;
        proc = window.proc;
        auto placed = s.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
        if (!placed.first->second.messageOnly) SyncDisplayLocked(placed.first->second);
    }
    // WM_CREATE is sent after the entry is in the map, so the procedure can already query and move
    // the window. Its lParam is 0.
    proc(handle, WM_CREATE, 0, 0);
    // SW_SHOW takes the default branch of ShowWindow, which activates the window because it has
    // never been shown.
    if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    // Only the thread that created the window may destroy it. Any other thread, or an unknown
    // handle, gets FALSE with no change.
    if (!OwnedByCaller(window)) return FALSE;
    WNDPROC proc = ProcOf(window);
    // WM_DESTROY is sent before the entry is removed and without the lock, so the procedure can
    // still query the window.
    if (proc != nullptr) proc(window, WM_DESTROY, 0, 0);
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return TRUE;  // the procedure destroyed it itself
    if (w->sdl != nullptr) {
        // The display stops presenting to the SDL window before that window is destroyed.
        PlatformAttachPresentWindow(nullptr);
        SdlDestroyWindow(*w);
    }
    std::string key = UpperCase(w->className.c_str());
    // The window's pending messages are removed from every thread's queue, so none is delivered to
    // a handle that no longer exists.
    for (auto& [thread, queue] : s.queues)
        std::erase_if(queue, [window](const MSG& m) { return m.hwnd == window; });
    if (s.foreground == window) s.foreground = nullptr;
    s.windows.erase(reinterpret_cast<std::uintptr_t>(window));
    // The cross-process class record is released only when the last window of that class is gone.
    bool classInUse = false;
    for (const auto& [handle, other] : s.windows)
        if (UpperCase(other.className.c_str()) == key) classInUse = true;
    if (!classInUse && SdlBackend()) ClassLockRelease(key);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    return FindWindowLocked(window) != nullptr;
}

// Returns the visibility before the call. SW_HIDE only hides, without messages, and the foreground
// stays as it is. Minimizing deactivates only a window that was not already minimized. Restoring
// activates only a window that was minimized. Every other command activates only on the window's
// first show.
BOOL ShowWindow(HWND window, int command) {
    bool activate = false;
    bool deactivate = false;
    BOOL wasVisible = FALSE;
    {
        auto& s = Windows();
        std::lock_guard lock(s.mutex);
        PlatformWindow* w = FindWindowLocked(window);
        if (w == nullptr) return FALSE;
        wasVisible = w->visible ? TRUE : FALSE;
        switch (command) {
            case SW_HIDE: w->visible = false; break;
            case SW_MINIMIZE:
            case SW_SHOWMINIMIZED:
                w->visible = true;
                deactivate = !w->minimized;
                w->minimized = true;
                break;
            case SW_RESTORE:
                w->visible = true;
                activate = w->minimized;
                w->minimized = false;
                break;
            default:
                w->visible = true;
                activate = !w->shownOnce;
                break;
        }
        // Set by every command except SW_HIDE, so later SW_SHOW calls never activate again.
        if (w->visible) w->shownOnce = true;
        if (activate) s.foreground = window;
        if (deactivate && s.foreground == window) s.foreground = nullptr;
        if (w->sdl != nullptr) SdlApplyWindow(*w);
        // Messages are sent after this block ends, outside the lock. The order is WM_ACTIVATEAPP
        // then WM_ACTIVATE on activation, and the reverse followed by WM_SIZE on minimizing.
        SyncDisplayLocked(*w);
    }
    if (activate) {
        SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
        SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
    }
    if (deactivate) {
        // The non-zero high word tells the procedure the window is being minimized.
        SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
        SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
        SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
    }
    return wasVisible;
}

// No paint message is sent. The call only reports whether the window exists.
BOOL UpdateWindow(HWND window) { return IsWindow(window); }

BOOL IsIconic(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    return w != nullptr && w->minimized;
}

// No window is ever maximized here.
BOOL IsZoomed(HWND) { return FALSE; }

// A top-level window brought to the top is activated as well.
BOOL BringWindowToTop(HWND window) {
    // Activation here changes only the foreground handle; no activation messages are sent.
    if (!IsWindow(window)) return FALSE;
    SetActiveWindow(window);
    return TRUE;
}

// Only the foreground handle changes, and no messages are sent. The previous foreground, which may
// be null, is returned. An unknown handle changes nothing and returns null.
HWND SetActiveWindow(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    if (FindWindowLocked(window) == nullptr) return nullptr;
    HWND previous = s.foreground;
    s.foreground = window;
    return previous;
}

// Like SetActiveWindow, this sends no messages, but it also pushes the window's state to its SDL
// window.
BOOL SetForegroundWindow(HWND window) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return FALSE;
    s.foreground = window;
    if (w->sdl != nullptr) SdlApplyWindow(*w);
    return TRUE;
}

HWND GetForegroundWindow() {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    return s.foreground;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(std::uintptr_t{0x10010}); }

// The process id is 1 for any known window and 0 for an unknown one. The result is the creating
// thread, or 0 for an unknown handle.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (processId != nullptr) *processId = w != nullptr ? 1 : 0;
    return w != nullptr ? w->ownerThread : 0;
}

// Has no effect and always reports success.
BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

// Changes are judged on the client rectangle before and after. For example, a captioned {0, 0,
// 640, 480} moved with SWP_NOSIZE to (100, 50) becomes {100, 50, 740, 530}, which sends WM_MOVE
// with (101, 71) and no WM_SIZE.
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
    bool moved = false;
    bool sized = false;
    RECT client{};
    {
        auto& s = Windows();
        std::lock_guard lock(s.mutex);
        PlatformWindow* w = FindWindowLocked(window);
        if (w == nullptr) return FALSE;
        RECT before = ClientRectOf(*w);
        // A move keeps the current width and height.
        if (!(flags & SWP_NOMOVE)) {
            LONG wdt = w->rect.right - w->rect.left, hgt = w->rect.bottom - w->rect.top;
            w->rect = {x, y, x + wdt, y + hgt};
        }
        // Resizing keeps the left and top edges, including any that were just moved. Negative
        // sizes become zero.
        if (!(flags & SWP_NOSIZE)) {
            w->rect.right = w->rect.left + (width > 0 ? width : 0);
            w->rect.bottom = w->rect.top + (height > 0 ? height : 0);
        }
        // Only HWND_TOPMOST and HWND_NOTOPMOST have an effect. Any other insert-after handle is
        // ignored, because no stacking order is kept.
        if (!(flags & SWP_NOZORDER)) {
            if (after == HWND_TOPMOST) w->topmost = true;
            if (after == HWND_NOTOPMOST) w->topmost = false;
        }
        // Showing through this flag sends no activation messages and does not set shownOnce.
        if (flags & SWP_SHOWWINDOW) w->visible = true;
        client = ClientRectOf(*w);
        moved = client.left != before.left || client.top != before.top;
        sized = (client.right - client.left) != (before.right - before.left) ||
                (client.bottom - client.top) != (before.bottom - before.top);
        if (w->sdl != nullptr) SdlApplyWindow(*w);
        SyncDisplayLocked(*w);
    }
    // Only real changes are reported, so a handler that sets the size it
    // already has does not call itself again.
    if (moved) SendMessageA(window, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (sized)
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    // The repaint flag is ignored, and the topmost state is left as it is.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

// Only the style and extended style are stored; any other index returns 0. Every call still
// reapplies the SDL state and resyncs the display, which follows a frame that changed with the
// style, but no WM_SIZE is sent.
LONG SetWindowLongA(HWND window, int index, LONG value) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return 0;
    LONG previous = 0;
    if (index == GWL_STYLE) {
        previous = static_cast<LONG>(w->style);
        // WS_VISIBLE is stripped, so setting the style never shows or hides the window.
        w->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
    } else if (index == GWL_EXSTYLE) {
        previous = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        // The topmost flag follows WS_EX_TOPMOST, overriding any earlier SetWindowPos with
        // HWND_TOPMOST or HWND_NOTOPMOST.
        w->topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    }
    if (w->sdl != nullptr) SdlApplyWindow(*w);
    SyncDisplayLocked(*w);
    return previous;
}

LONG GetWindowLongA(HWND window, int index) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return 0;
    // WS_VISIBLE is reported from the visible flag, because the stored style never holds it.
    if (index == GWL_STYLE) return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0));
    if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
    return 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = w->rect;
    return TRUE;
}

// The result has its origin at 0,0. A captioned 640 by 480 window gives {0, 0, 638, 458}.
BOOL GetClientRect(HWND window, RECT* rect) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    RECT c = ClientRectOf(*w);
    *rect = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

// Adds the client area's screen corner. ScreenToClient below subtracts it, so the two are
// inverses.
BOOL ClientToScreen(HWND window, POINT* point) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr || point == nullptr) return FALSE;
    RECT c = ClientRectOf(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr || point == nullptr) return FALSE;
    RECT c = ClientRectOf(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

// The inverse of ClientRectOf, and the menu flag is ignored. For example, {0, 0, 640, 480} with
// WS_CAPTION grows to {-1, -21, 641, 481}.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle) {
    if (rect == nullptr) return FALSE;
    Frame f = FrameFor(style, exStyle);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

// No WM_SETTEXT is sent, and null becomes an empty title.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return FALSE;
    w->title = text != nullptr ? text : "";
    if (w->sdl != nullptr) SdlApplyWindow(*w);
    return TRUE;
}

// ---- user events ---------------------------------------------------------------------------

void PlatformQueueWindowEvent(HWND window, const PlatformWindowEvent& event) {
    // Events are appended in order to the window's own deque. An event for an unknown handle is
    // dropped without an error.
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w != nullptr) w->scripted.push_back(event);
}

PlatformWindowInfo PlatformGetWindowInfo(HWND window) {
    // A copy taken under the lock. For an unknown handle, exists stays false and every other field
    // keeps its default.
    PlatformWindowInfo info;
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    PlatformWindow* w = FindWindowLocked(window);
    if (w == nullptr) return info;
    info.exists = true;
    info.visible = w->visible;
    info.topmost = w->topmost;
    info.minimized = w->minimized;
    info.imeEnabled = w->imeEnabled;
    info.sdlWindow = w->sdl != nullptr;
    info.sdlWindowId = w->sdlId;
    info.ownerThread = w->ownerThread;
    info.style = w->style;
    info.exStyle = w->exStyle;
    info.windowRect = w->rect;
    info.clientRect = ClientRectOf(*w);
    info.region = w->region;
    info.title = w->title;
    info.className = w->className;
    return info;
}

// Windows are torn down without WM_DESTROY or other messages. The handle and drop counters keep
// counting, and the cursor position and desktop mode stay as they are.
void PlatformResetWindows() {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    for (auto& [key, window] : s.windows) {
        if (window.sdl != nullptr) SdlDestroyWindow(window);
        if (SdlBackend()) ClassLockRelease(UpperCase(window.className.c_str()));
    }
    s.windows.clear();
    s.classes.clear();
    s.queues.clear();
    s.drops.clear();
    s.foreground = nullptr;
    s.screenSaverActive = true;
    s.cursorCount = 0;
    s.cursor = nullptr;
    s.refuseCreation = false;
}

void PlatformRefuseWindowCreation(bool refuse) {
    auto& s = Windows();
    std::lock_guard lock(s.mutex);
    s.refuseCreation = refuse;
}
