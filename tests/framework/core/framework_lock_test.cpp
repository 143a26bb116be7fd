// The framework lock: recursion, strict first-come order, the message
// thread's polling form, and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/framework_lock.h"
#include "framework/framework_fixture.h"
#include "support/no_progress.h"

namespace {

using Ms = std::chrono::milliseconds;

int QueueLength() {
    EnterCriticalSection(&g_FrameworkLock.section);
    int n = g_FrameworkLock.queueLength;
    LeaveCriticalSection(&g_FrameworkLock.section);
    return n;
}

// Waits for a thread to queue, for the no-progress limit as a whole.
bool WaitForQueueLength(int n) {
    for (ProgressWatch watch; watch.GoesOn(0); std::this_thread::sleep_for(Ms(1)))
        if (QueueLength() == n) return true;
    return false;
}

class FrameworkLockTest : public ::testing::Test {
protected:
    void SetUp() override { TeardownFrameworkLock(); }
    void TearDown() override { TeardownFrameworkLock(); }
};

TEST_F(FrameworkLockTest, TheFirstCallCreatesTheEventsAndRecursionCountsLevels) {
    EXPECT_EQ(g_FrameworkLock.created, 0);
    EnterFrameworkLock();
    EXPECT_EQ(g_FrameworkLock.created, 1);
    EXPECT_NE(g_FrameworkLock.queue[0].event, nullptr);
    EXPECT_NE(g_FrameworkLock.queue[kFrameworkLockQueueSize - 1].event, nullptr);
    EnterFrameworkLock();
    EXPECT_EQ(g_FrameworkLock.count, 2);
    EXPECT_EQ(g_FrameworkLock.owner, GetCurrentThreadId());
    LeaveFrameworkLock();
    EXPECT_EQ(g_FrameworkLock.owned, 1);
    LeaveFrameworkLock();
    EXPECT_EQ(g_FrameworkLock.owned, 0);
    EXPECT_EQ(g_FrameworkLock.count, 0);
    EXPECT_EQ(g_FrameworkLock.owner, 0xFFFFFFFFu);
    // An unpaired leave leaves the count alone.
    LeaveFrameworkLock();
    EXPECT_EQ(g_FrameworkLock.count, 0);
}

TEST_F(FrameworkLockTest, WaitersGetTheLockInTheOrderTheyArrived) {
    EnterFrameworkLock();
    std::mutex orderMutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    constexpr int kThreads = 6;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            EnterFrameworkLock();
            {
                std::lock_guard g(orderMutex);
                order.push_back(i);
            }
            std::this_thread::sleep_for(Ms(1));  // a newcomer must still wait its turn
            LeaveFrameworkLock();
        });
        ASSERT_TRUE(WaitForQueueLength(i + 1));
    }
    LeaveFrameworkLock();
    for (auto& t : threads) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(QueueLength(), 0);
}

// With the lock free but a thread queued, a newcomer queues behind it.
TEST_F(FrameworkLockTest, ANewcomerQueuesBehindAWaiterEvenWhenTheLockIsFree) {
    EnterFrameworkLock();
    std::atomic<int> firstIn{-1};
    std::thread queued([&] {
        EnterFrameworkLock();
        int expected = -1;
        firstIn.compare_exchange_strong(expected, 1);
        LeaveFrameworkLock();
    });
    ASSERT_TRUE(WaitForQueueLength(1));
    // Free the lock without handing it over, as a leave does just before
    // its wake-up reaches the waiter.
    EnterCriticalSection(&g_FrameworkLock.section);
    g_FrameworkLock.count = 0;
    g_FrameworkLock.owned = 0;
    g_FrameworkLock.owner = 0xFFFFFFFFu;
    LeaveCriticalSection(&g_FrameworkLock.section);
    std::thread newcomer([&] {
        EnterFrameworkLock();
        int expected = -1;
        firstIn.compare_exchange_strong(expected, 2);
        LeaveFrameworkLock();
    });
    ASSERT_TRUE(WaitForQueueLength(2));
    SetEvent(g_FrameworkLock.queue[0].event);
    queued.join();
    newcomer.join();
    EXPECT_EQ(firstIn.load(), 1);
}

// A wake that was not a hand-over (a stale signal) sends the waiter back to
// its own place; it never takes a second one.
TEST_F(FrameworkLockTest, AStrayWakeNeverQueuesAThreadTwice) {
    EnterFrameworkLock();
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([] {
            EnterFrameworkLock();
            LeaveFrameworkLock();
        });
        ASSERT_TRUE(WaitForQueueLength(i + 1));
    }
    for (int round = 0; round < 20; ++round)
        for (int i = 0; i < 3; ++i) SetEvent(g_FrameworkLock.queue[i].event);
    std::this_thread::sleep_for(Ms(20));
    EXPECT_EQ(QueueLength(), 3);
    LeaveFrameworkLock();
    for (auto& t : threads) t.join();
    EXPECT_EQ(QueueLength(), 0);
    EXPECT_EQ(g_FrameworkLock.owned, 0);
}

// The message thread's form polls the quit flag once a second; the
// framework's end wakes it, so it leaves at the wake, with no slice of its
// wait run out. A slice may run out by chance just before the wake: the
// scene is played again then, and a poller that is never woken (and so
// always waits a slice out) fails every time.
TEST_F(FrameworkLockTest, APollingWaiterIsWokenOnQuitAndLeavesWithoutDisturbingTheOthers) {
    bool woken = false;
    for (int scene = 0; scene < 5 && !woken && !HasFailure(); ++scene) {
        int quit = 0;
        EnterFrameworkLock();
        std::atomic<bool> pollerGotLock{false};
        std::atomic<bool> pollerDone{false};
        std::thread first([] {
            EnterFrameworkLock();
            LeaveFrameworkLock();
        });
        ASSERT_TRUE(WaitForQueueLength(1));
        std::thread poller([&] {
            if (EnterFrameworkLockUnlessQuitting(&quit)) {
                pollerGotLock = true;
                LeaveFrameworkLockNoYield();
            }
            LeaveFrameworkLockQueue();
            pollerDone = true;
        });
        ASSERT_TRUE(WaitForQueueLength(2));
        std::thread last([] {
            EnterFrameworkLock();
            LeaveFrameworkLock();
        });
        ASSERT_TRUE(WaitForQueueLength(3));
        DWORD firstId = g_FrameworkLock.queue[0].threadId;
        DWORD lastId = g_FrameworkLock.queue[2].threadId;

        // Woken once the flag is set, as the framework's end does: the
        // poller leaves, the others wait on in their places.
        const std::uint64_t runOut = FrameworkLockPollSlicesRunOut();
        std::atomic_ref<int>(quit).store(1);
        WakeFrameworkLockWaiters();
        poller.join();
        woken = FrameworkLockPollSlicesRunOut() == runOut;
        EXPECT_TRUE(pollerDone);
        EXPECT_FALSE(pollerGotLock);
        EXPECT_EQ(QueueLength(), 2);
        EXPECT_EQ(g_FrameworkLock.queue[0].threadId, firstId);
        EXPECT_EQ(g_FrameworkLock.queue[1].threadId, lastId);

        // Handing the lock over yields the processor without sleeping.
        const std::uint64_t clock = PlatformPeekVirtualMicros();
        LeaveFrameworkLock();
        EXPECT_EQ(PlatformPeekVirtualMicros(), clock);
        first.join();
        last.join();
        EXPECT_EQ(QueueLength(), 0);
    }
    EXPECT_TRUE(woken) << "the poller saw the quit only when a slice of its wait ran out";
}

// What the platform holds for the framework: with it running, the lock's
// 4096 events and the keyboard's event as kernel handles (no message thread
// here), and DirectDraw's objects; after the end, nothing; after a
// later call, the lock's events alone.
TEST_F(FrameworkTest, TheLockIsTornDownAfterTheEndAndMadeAgainByTheNextCall) {
    ASSERT_EQ(CountOpen(), (OpenCounts{0, 0, 0, 0}));
    ASSERT_EQ(ApiInitFramework(), 0);
    EXPECT_EQ(g_FrameworkLock.created, 1);
    const OpenCounts running = CountOpen();
    EXPECT_EQ(running.kernelHandles, 4096 + 1) << running;
    EXPECT_GT(running.comObjects, 0);
    EXPECT_GE(running.surfaces, 2) << "the primary surface and its back surface";
    EXPECT_EQ(ApiEndFramework(), 0);
    EXPECT_EQ(CountOpen(), (OpenCounts{0, 0, 0, 0}));
    EXPECT_EQ(g_FrameworkLock.created, 0);
    EXPECT_EQ(g_FrameworkLock.queue[0].event, nullptr);
    EXPECT_EQ(g_FrameworkLock.owned, 0);
    ApiSetAllowDoubleStart(1);
    EXPECT_EQ(g_FrameworkLock.created, 1);
    EXPECT_EQ(g_SystemState.allowDoubleStart, 1);
    EXPECT_EQ(CountOpen(), (OpenCounts{4096, 0, 0, 0}));
}

// Program threads calling entries (every half millisecond, or back to back)
// while the framework ends: those queued for the lock as it is torn down
// are not left waiting on closed events; each entry returns, as one made
// after the end does, and the threads go on calling.
int g_threadsToQueue = 0;

int TerminateWindowSystemOnceAllQueued() {
    // The end holds the lock here: the program threads come for it and queue.
    EXPECT_TRUE(WaitForQueueLength(g_threadsToQueue));
    return TerminateWindowSystem();
}

class ProgramThreadsAtTheEnd : public FrameworkTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(ProgramThreadsAtTheEnd, AreAllLetInAfterTheEnd) {
    const auto [threads, pauses] = GetParam();
    g_threadsToQueue = threads;
    g_FrameworkSubsystems.terminateWindowSystem = TerminateWindowSystemOnceAllQueued;
    ASSERT_EQ(ApiInitFramework(), 0);
    std::atomic<bool> ended{false}, stop{false};
    std::vector<std::atomic<int>> callsAfterTheEnd(threads);
    std::atomic<int> finished{0};
    std::vector<std::thread> program;
    for (int i = 0; i < threads; ++i)
        program.emplace_back([&, i, pauses] {
            while (!stop) {
                const bool after = ended;
                ApiGetMilliseconds(0);
                if (after) ++callsAfterTheEnd[i];
                if (pauses) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ++finished;
        });
    EXPECT_EQ(ApiEndFramework(), 0);
    ended = true;
    // Every thread gets in again: the waits watch the thread that made the
    // fewest calls since the end, and end once it has made none for the
    // no-progress limit.
    auto fewest = [&] {
        int least = 1 << 30;
        for (auto& n : callsAfterTheEnd) least = std::min<int>(least, n);
        return least;
    };
    for (ProgressWatch watch; fewest() < 3 && watch.GoesOn(fewest());) std::this_thread::sleep_for(Ms(1));
    stop = true;
    for (ProgressWatch watch; finished < threads && watch.GoesOn(finished);) std::this_thread::sleep_for(Ms(1));
    if (finished != threads) {
        for (auto& t : program) t.detach();  // waiting for good: left to the process's end
        FAIL() << threads - finished << " of " << threads << " threads left waiting for the lock";
    }
    for (auto& t : program) t.join();
    EXPECT_EQ(QueueLength(), 0);
    EXPECT_EQ(g_FrameworkLock.owned, 0);
}

INSTANTIATE_TEST_SUITE_P(, ProgramThreadsAtTheEnd,
                         ::testing::Combine(::testing::Values(1, 2, 4), ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "Threads" +
                                    (std::get<1>(info.param) ? "WithPauses" : "BackToBack");
                         });

}  // namespace
