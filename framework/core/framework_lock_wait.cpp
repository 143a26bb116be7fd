#include "core/framework_lock_wait.h"

#include "core/framework_lock.h"

int LetGoOfFrameworkLock() {
    // Read under the section, which every change of the lock's state holds;
    // only this thread can make itself the owner or stop being it.
    EnterCriticalSection(&g_FrameworkLock.section);
    const bool mine = g_FrameworkLock.owned && g_FrameworkLock.owner == GetCurrentThreadId();
    const int depth = mine ? g_FrameworkLock.count : 0;
    LeaveCriticalSection(&g_FrameworkLock.section);
    for (int i = 0; i < depth; ++i) LeaveFrameworkLockNoYield();
    return depth;
}

void TakeBackFrameworkLock(int depth) {
    for (int i = 0; i < depth; ++i) EnterFrameworkLock();
}
