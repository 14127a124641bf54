// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Main-thread tasks: at once on the main thread, queued in order from other
// threads while the host can call back, dropped when it cannot or when full.
#include "host/main_thread_tasks.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Drives MainThreadTasks through the callbacks Recorder supplies: one tells whether the caller is
// on the main thread, one whether the host will call back, and one records a task that runs. Each
// task carries an id, so ran shows both what ran and in which order. The callbacks hold the
// Recorder's address, so it has to outlive the queue and stay where it is.
struct Recorder {
    std::thread::id main = std::this_thread::get_id();
    bool host_calls_back = true;
    int callback_requests = 0;
    std::vector<std::uint32_t> ran;

    MainThreadTasks make(std::size_t capacity) {
        return MainThreadTasks(
            capacity, [this] { return std::this_thread::get_id() == main; },
            [this] {
                ++callback_requests;
                return host_calls_back;
            },
            [this](const MainThreadTask& task) { ran.push_back(task.host_id); });
    }
};

MainThreadTask task(std::uint32_t id) { return {MainThreadTaskKind::ParamValueChanged, id, 0.0f}; }

void from_other_thread(MainThreadTasks& tasks, std::vector<std::uint32_t> ids, std::vector<bool>& accepted) {
    // Joined before returning, so the caller can read accepted and the recorder without a lock.
    std::thread([&] {
        for (const auto id : ids) accepted.push_back(tasks.schedule(task(id)));
    }).join();
}

TEST(MainThreadTasks, RunAtOnceOnTheMainThread) {
    Recorder recorder;
    auto tasks = recorder.make(8);
    EXPECT_TRUE(tasks.schedule(task(1)));
    EXPECT_EQ(recorder.ran, std::vector<std::uint32_t>{1});
    EXPECT_EQ(recorder.callback_requests, 0);
}

TEST(MainThreadTasks, QueuedFromOtherThreadsRunInOrderWhenTheHostCallsBack) {
    Recorder recorder;
    auto tasks = recorder.make(8);
    std::vector<bool> accepted;
    from_other_thread(tasks, {1, 2, 3}, accepted);
    EXPECT_EQ(accepted, std::vector<bool>(3, true));
    EXPECT_TRUE(recorder.ran.empty());
    EXPECT_EQ(recorder.callback_requests, 3);
    tasks.schedule(task(4));  // the main thread runs what waited first
    EXPECT_EQ(recorder.ran, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(MainThreadTasks, DroppedWhenFullOrWhenNobodyCanCallBack) {
    Recorder recorder;
    auto tasks = recorder.make(2);
    std::vector<bool> accepted;
    from_other_thread(tasks, {1, 2, 3}, accepted);
    // With room for two, the third task is refused while the first two still wait.
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, false}));
    tasks.run_pending();
    EXPECT_EQ(recorder.ran, (std::vector<std::uint32_t>{1, 2}));

    recorder.host_calls_back = false;
    accepted.clear();
    from_other_thread(tasks, {5}, accepted);
    // The queue is empty again here, so the refusal comes from the host's answer and not from a
    // lack of room.
    EXPECT_EQ(accepted, std::vector<bool>{false});
    tasks.run_pending();
    // Task 5 was not kept, so running the queue adds nothing.
    EXPECT_EQ(recorder.ran, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
