// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Runs a batch of independent tasks on worker threads and hands their
// results back in the order of the batch. Workers take the next task as they
// free up; the calling thread only delivers results, so SIGINT, SIGTERM and
// SIGHUP (blocked in the workers) always interrupt it, never a worker in the
// middle of creating a file.
#pragma once

#include <cstddef>
#include <functional>

// Runs task(i) for i < count on min(workers, count) threads; calls
// deliver(i) on the calling thread for i = 0, 1, ... as soon as task(i) and
// all before it have finished. A task must not throw (it records its own
// failure for deliver to report). While it waits, the calling thread calls
// progress(finished tasks), if given, whenever a task finishes and at least
// every quarter of a second.
void run_batch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
               const std::function<void(std::size_t)>& deliver, const std::function<void(std::size_t)>& progress = {});

// The number of CPUs this process may use, the default for --jobs.
[[nodiscard]] unsigned cpu_count() noexcept;
