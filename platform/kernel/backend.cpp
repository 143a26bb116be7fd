/*
 * Chooses the backend once, headless or SDL, from the environment unless a test selects one, and
 * starts and ends it, with SDL's video running on a thread of its own. It also records which
 * thread started the process and which runs the program, and keeps the headless virtual clock in
 * microseconds. The choice and started state sit under one mutex; the clock and the program thread
 * are atomics read without it.
 */
#include "platform/backend.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "kernel/video_thread.h"

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id g_mainThread = std::this_thread::get_id();
// Starts as the main thread; PlatformSetProgramThread hands the role to another thread, while the
// main thread still counts as a program thread.
std::atomic<std::thread::id> g_programThread{g_mainThread};

std::mutex g_backendMutex;
bool g_chosen = false;
bool g_chosenFromEnvironment = false;
PlatformBackend g_backend = PlatformBackend::Headless;
bool g_started = false;

std::atomic<std::uint64_t> g_virtualMicros{0};
std::atomic<std::uint64_t> g_virtualReads{0};

// An explicit KELVO_PLATFORM of "headless" or "sdl" wins; any other value falls through to the
// display test, e.g. DISPLAY=":0" gives Sdl, and both unset or empty gives Headless.
PlatformBackend ChooseFromEnvironment() {
    const char* choice = std::getenv("KELVO_PLATFORM");
    if (choice != nullptr) {
        if (std::strcmp(choice, "headless") == 0) return PlatformBackend::Headless;
        if (std::strcmp(choice, "sdl") == 0) return PlatformBackend::Sdl;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasDisplay = (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
    return hasDisplay ? PlatformBackend::Sdl : PlatformBackend::Headless;
}

}  // namespace

PlatformBackend PlatformGetBackend() {
    std::lock_guard lock(g_backendMutex);
    if (!g_chosen) {
        g_backend = ChooseFromEnvironment();
        g_chosen = true;
        g_chosenFromEnvironment = true;
    }
    return g_backend;
}

// The first call makes the environment choice if none was made, so this is false only after
// PlatformSelectBackend.
bool PlatformIsProgramRun() {
    PlatformGetBackend();
    std::lock_guard lock(g_backendMutex);
    return g_chosenFromEnvironment;
}

void PlatformSelectBackend(PlatformBackend backend) {
    std::lock_guard lock(g_backendMutex);
    g_backend = backend;
    g_chosen = true;
    g_chosenFromEnvironment = false;
}

// The next PlatformGetBackend chooses again from the environment; a started backend stays started.
void PlatformForgetBackendChoice() {
    std::lock_guard lock(g_backendMutex);
    g_chosen = false;
    g_chosenFromEnvironment = false;
}

bool PlatformIsHeadless() { return PlatformGetBackend() == PlatformBackend::Headless; }

bool PlatformStartBackend() {
    PlatformBackend backend = PlatformGetBackend();
    std::lock_guard lock(g_backendMutex);
    // A second start is harmless; when the video thread fails to start, g_started stays false, so
    // a later call tries again.
    if (g_started) return true;
    // SDL's video runs on a thread of its own (video_thread.h).
    if (backend == PlatformBackend::Sdl && !VideoThreadStart()) return false;
    g_started = true;
    return true;
}

void PlatformEndBackend() {
    bool sdl = false;
    {
        std::lock_guard lock(g_backendMutex);
        if (!g_started) return;
        sdl = g_backend == PlatformBackend::Sdl;
        g_started = false;
    }
    // Without the lock: the video thread's last work may ask for the backend.
    if (sdl) VideoThreadStop();
}

bool PlatformBackendStarted() {
    std::lock_guard lock(g_backendMutex);
    return g_started;
}

bool PlatformIsMainThread() { return std::this_thread::get_id() == g_mainThread; }

void PlatformSetProgramThread() { g_programThread = std::this_thread::get_id(); }

bool PlatformIsProgramThread() {
    const std::thread::id self = std::this_thread::get_id();
    return self == g_mainThread || self == g_programThread.load();
}

// Each read from a program thread moves the clock on by kVirtualClockReadStepMicros and returns
// the new value, so two reads in a row never match: at 1000 with a step of s, the read returns
// 1000+s. Other threads only look.
std::uint64_t PlatformVirtualMicros() {
    if (PlatformIsProgramThread()) {
        ++g_virtualReads;
        return g_virtualMicros.fetch_add(kVirtualClockReadStepMicros) + kVirtualClockReadStepMicros;
    }
    return g_virtualMicros.load();
}

std::uint64_t PlatformPeekVirtualMicros() { return g_virtualMicros.load(); }

void PlatformAdvanceVirtualClock(std::uint64_t micros) { g_virtualMicros += micros; }

void PlatformResetVirtualClock() {
    g_virtualMicros = 0;
    g_virtualReads = 0;
}

std::uint64_t PlatformVirtualClockReads() { return g_virtualReads.load(); }
