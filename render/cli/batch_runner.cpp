// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/batch_runner.h"

#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads draw indices from a shared atomic counter and run the tasks, while the calling
// thread waits for each index in turn and delivers it. The finished flags and their count are
// shared under one mutex, and a condition variable wakes the caller. Tasks may finish in any
// order: if 2 ends before 0, its flag simply waits until 0 and 1 are delivered.
void run_batch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
               const std::function<void(std::size_t)>& deliver, const std::function<void(std::size_t)>& progress) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished_one;
    std::vector<char> finished(count, 0);
    std::size_t finished_count = 0;

    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            task(i);
            {
                const std::lock_guard lock(mutex);
                finished[i] = 1;
                ++finished_count;
            }
            finished_one.notify_one();
        }
    };
    std::vector<std::thread> threads;
    {
        // Must be alive while the threads are created, as a new thread takes over its creator's
        // signal mask.
        const platform::InterruptsToMainThread blocked;
        const std::size_t wanted = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1));
        for (std::size_t w = 0; w < wanted && count > 0; ++w) threads.emplace_back(work);
    }
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            while (finished[i] == 0) {
                if (!progress) {
                    finished_one.wait(lock);
                    continue;
                }
                finished_one.wait_for(lock, std::chrono::milliseconds(250));
                // Copied under the lock, because progress is called without it.
                const std::size_t done = finished_count;
                lock.unlock();
                progress(done);
                lock.lock();
            }
        }
        deliver(i);
    }
    // A worker may still be about to notify after the last delivery, so the mutex and condition
    // variable must outlive the threads.
    for (std::thread& t : threads) t.join();
}

unsigned cpu_count() noexcept {
    // The CPUs this process may run on (a container or taskset may allow fewer than the machine has).
    return platform::usable_cpus();
}
