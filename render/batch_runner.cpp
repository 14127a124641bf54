// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "batch_runner.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Blocks the ending signals in this thread while alive, so threads started
// meanwhile inherit the block.
class SignalsBlocked {
public:
    // pthread_sigmask changes the calling thread's mask alone; the mask it replaces is kept in
    // previous_ for the destructor.
    SignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    // Sets the whole earlier mask back rather than unblocking the three signals, so one that was
    // blocked before stays blocked.
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void run_batch(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
               const std::function<void(std::size_t)>& deliver, const std::function<void(std::size_t)>& progress) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable finished_one;
    std::vector<char> finished(count, 0);
    std::size_t finished_count = 0;

    const auto work = [&] {
        // Each fetch_add gives an index out once, so no task runs twice; a worker ends at its
        // first index that is not below count.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            task(i);
            {
                // The flag is set under the mutex the waiting loop holds, so a wake-up cannot slip
                // between its check and its wait. The same lock makes what task(i) wrote visible
                // to deliver(i).
                const std::lock_guard lock(mutex);
                finished[i] = 1;
                ++finished_count;
            }
            finished_one.notify_one();
        }
    };
    std::vector<std::thread> threads;
    {
        const SignalsBlocked blocked;
        // The inner max keeps clamp's upper bound from falling below its lower one. With 3 tasks,
        // 8 workers become 3 and 0 become 1; an empty batch also gives 1, but the loop then starts
        // none.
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
                const std::size_t done = finished_count;
                // Released while progress runs, so that workers can record finished tasks
                // meanwhile; finished[i] is read again under the lock.
                lock.unlock();
                progress(done);
                lock.lock();
            }
        }
        deliver(i);
    }
    for (std::thread& t : threads) t.join();
}

unsigned cpu_count() noexcept {
    // The CPUs this process may run on (a container or taskset may allow fewer than the machine has).
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}
