// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// MainThreadTasks: work that must run on the host's main thread — editor
// notifications, the parameter rescan and editor resize after a state load.
// On the main thread a task runs at once; from any other thread (the audio
// thread included) it goes into a bounded lock-free queue without waiting or
// allocating, and the host is asked to call back. A task that does not fit is
// dropped: these are notifications, and a later one supersedes it.
#pragma once

#include <boost/lockfree/queue.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

enum class MainThreadTaskKind : std::uint8_t {
    ParamValueChanged,
    ParamModulationChanged,
    AllValuesChanged,
    RescanParamValues,
    ResizeEditor,
};

struct MainThreadTask {
    MainThreadTaskKind kind;
    std::uint32_t host_id = 0;
    float value = 0.0f;
};

class MainThreadTasks {
public:
    // `is_main_thread` tells where the caller runs; `request_callback` asks
    // the host to call `run_pending` on its main thread soon and returns
    // false when no such call can come (nothing to carry it), in which case
    // tasks from other threads are dropped rather than left to go stale.
    MainThreadTasks(std::size_t capacity, std::function<bool()> is_main_thread,
                    std::function<bool()> request_callback, std::function<void(const MainThreadTask&)> run);

    // Any thread. Returns false if the task was dropped.
    bool schedule(const MainThreadTask& task) noexcept;
    // Main thread: runs every queued task in order.
    void run_pending();

private:
    boost::lockfree::queue<MainThreadTask, boost::lockfree::fixed_sized<true>> queue_;
    std::function<bool()> is_main_thread_;
    std::function<bool()> request_callback_;
    std::function<void(const MainThreadTask&)> run_;
};
