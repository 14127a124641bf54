// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/main_thread_tasks.h"

MainThreadTasks::MainThreadTasks(std::size_t capacity, std::function<bool()> is_main_thread,
                                 std::function<bool()> request_callback,
                                 std::function<void(const MainThreadTask&)> run)
    : queue_(capacity),
      is_main_thread_(std::move(is_main_thread)),
      request_callback_(std::move(request_callback)),
      run_(std::move(run)) {}

bool MainThreadTasks::schedule(const MainThreadTask& task) noexcept {
    if (is_main_thread_()) {
        run_pending();  // keep the order: anything queued earlier goes first
        run_(task);
        return true;
    }
    if (!queue_.bounded_push(task)) return false;
    if (request_callback_()) return true;
    // Nobody will run it: take it back out (any thread may pop this queue).
    MainThreadTask stale{};
    while (queue_.pop(stale)) {
    }
    return false;
}

void MainThreadTasks::run_pending() {
    MainThreadTask task{};
    while (queue_.pop(task)) run_(task);
}
