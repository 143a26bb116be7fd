#include "core/framework_lock.h"

#include <atomic>

FrameworkLock g_FrameworkLock{};

namespace {

constexpr DWORD kNoOwner = 0xFFFFFFFFu;

// Slices of the polling form's wait that ran out without a wake.
std::atomic<std::uint64_t> g_pollSlicesRunOut{0};

FrameworkLock& L() { return g_FrameworkLock; }

// The exit, from any thread, takes the lock for good before the framework's
// threads are stopped: a program thread still calling in waits at its next
// call rather than run on beside the exit (a call under way ends first, its
// threads still there). The exiting thread itself holds it already or takes
// it, and may still end the framework from its exit handlers.
void HoldForExit() { EnterFrameworkLock(); }

// Under the critical section. The section itself serves from the start and
// is never deleted: the lock is made again by whichever call comes first
// after a teardown, and threads may come back to it together.
void CreateIfNeeded() {
    if (L().created) return;
    L().created = 1;
    PlatformHoldBeforeExit(HoldForExit);
    for (auto& entry : L().queue) {
        entry.threadId = 0;
        entry.event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
}

// Under the critical section.
int FindEntry(DWORD thread) {
    for (int i = 0; i < L().queueLength; ++i)
        if (L().queue[i].threadId == thread) return i;
    return -1;
}

// Under the critical section: later entries move down one place with their
// events; the removed entry's event goes to the freed last place.
void RemoveEntry(int index) {
    HANDLE event = L().queue[index].event;
    for (int i = index; i < L().queueLength - 1; ++i) L().queue[i] = L().queue[i + 1];
    L().queue[L().queueLength - 1] = {0, event};
    --L().queueLength;
}

void Take(DWORD thread) {
    ++L().count;
    L().owned = 1;
    L().owner = thread;
}

enum class Step { Taken, Wait, Retry };

// One pass of the entering loop, under the critical section. A thread that
// is already queued waits again on its own entry and never queues twice, so
// a wake that was not a hand-over cannot leave a stray entry behind.
Step TryEnter(DWORD me, HANDLE* event) {
    if (L().owned && L().owner == me) {
        Take(me);
        return Step::Taken;
    }
    int mine = FindEntry(me);
    if (mine < 0) {
        if (!L().owned && L().queueLength == 0) {
            Take(me);
            return Step::Taken;
        }
        if (L().queueLength >= kFrameworkLockQueueSize) return Step::Retry;
        L().queue[L().queueLength].threadId = me;
        *event = L().queue[L().queueLength].event;
        ++L().queueLength;
        return Step::Wait;
    }
    if (!L().owned && mine == 0) {
        RemoveEntry(0);
        Take(me);
        return Step::Taken;
    }
    *event = L().queue[mine].event;
    return Step::Wait;
}

// Returns the event to signal (the head's, read under the critical section),
// or null.
HANDLE Release() {
    EnterCriticalSection(&L().section);
    HANDLE wake = nullptr;
    if (L().count <= 0) {  // an unpaired leave: nothing to give up
        LeaveCriticalSection(&L().section);
        return nullptr;
    }
    if (L().count == 1) {
        L().owned = 0;
        L().owner = kNoOwner;
        if (L().queueLength > 0) wake = L().queue[0].event;
    }
    --L().count;
    LeaveCriticalSection(&L().section);
    return wake;
}

bool Quitting(const int* quitFlag) {
    return std::atomic_ref<int>(*const_cast<int*>(quitFlag)).load(std::memory_order_acquire) == 1;
}

}  // namespace

void EnterFrameworkLock() {
    DWORD me = GetCurrentThreadId();
    for (;;) {
        HANDLE event = nullptr;
        EnterCriticalSection(&L().section);
        CreateIfNeeded();
        Step step = TryEnter(me, &event);
        LeaveCriticalSection(&L().section);
        if (step == Step::Taken) return;
        if (step == Step::Retry) {
            Sleep(1);
            continue;
        }
        WaitForSingleObject(event, INFINITE);
        // Reset before looking again: a hand-over that lands after this reset
        // is seen by the next pass, since the lock is freed before the signal.
        ResetEvent(event);
    }
}

void LeaveFrameworkLock() {
    HANDLE wake = Release();
    if (wake != nullptr) {
        SetEvent(wake);
        Sleep(0);  // give the woken thread the processor
    }
}

void LeaveFrameworkLockNoYield() {
    HANDLE wake = Release();
    if (wake != nullptr) SetEvent(wake);
}

bool EnterFrameworkLockUnlessQuitting(const int* quitFlag) {
    DWORD me = GetCurrentThreadId();
    while (!Quitting(quitFlag)) {
        HANDLE event = nullptr;
        EnterCriticalSection(&L().section);
        CreateIfNeeded();
        Step step = TryEnter(me, &event);
        LeaveCriticalSection(&L().section);
        if (step == Step::Taken) return true;
        if (step == Step::Retry) {
            Sleep(1);
            continue;
        }
        DWORD result = WaitForSingleObject(event, 0);
        while (result != WAIT_OBJECT_0 && !Quitting(quitFlag)) {
            result = WaitForSingleObject(event, 1000);
            if (result == WAIT_TIMEOUT) g_pollSlicesRunOut.fetch_add(1, std::memory_order_relaxed);
            if (result == WAIT_FAILED) break;
        }
        ResetEvent(event);
    }
    return false;
}

void WakeFrameworkLockWaiters() {
    EnterCriticalSection(&L().section);
    for (int i = 0; i < L().queueLength; ++i) SetEvent(L().queue[i].event);
    LeaveCriticalSection(&L().section);
}

void LeaveFrameworkLockQueue() {
    DWORD me = GetCurrentThreadId();
    HANDLE wake = nullptr;
    EnterCriticalSection(&L().section);
    int mine = FindEntry(me);
    if (mine >= 0) {
        RemoveEntry(mine);
        if (mine == 0 && L().queueLength > 0) wake = L().queue[0].event;
    }
    LeaveCriticalSection(&L().section);
    if (wake != nullptr) SetEvent(wake);
}

void TeardownFrameworkLock() {
    EnterCriticalSection(&L().section);
    // Threads that came for the lock while the framework ended (program
    // threads calling in) wait on their events: they keep them and take the
    // lock in their turn, each entry returning as one made after the end.
    // Closing the events under them would leave them waiting for good.
    if (L().created && !L().owned && L().queueLength == 0) {
        L().created = 0;
        for (auto& entry : L().queue) {
            if (entry.event != nullptr) CloseHandle(entry.event);
            entry.event = nullptr;
            entry.threadId = 0;
        }
    }
    LeaveCriticalSection(&L().section);
}

std::uint64_t FrameworkLockPollSlicesRunOut() { return g_pollSlicesRunOut.load(std::memory_order_relaxed); }
