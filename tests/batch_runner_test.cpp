// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// run_batch: tasks overlap on the workers, results come back in the batch's
// order whatever order the tasks finish in, and the workers never take the
// ending signals. interrupted_files: a signal removes every armed file, and
// only regular files being written take a slot.
#include "cli/batch_runner.h"
#include "audio_io/interrupted_files.h"
#include "audio_io/output_file.h"
#include "render_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(BatchRunner, DeliversInOrderWhileTasksFinishOutOfOrder) {
    constexpr std::size_t COUNT = 6;
    std::mutex mutex;
    std::vector<std::size_t> finished, delivered;
    run_batch(
        COUNT, 3,
        [&](std::size_t i) {
            // The first tasks take longest, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(10 * (COUNT - i)));
            const std::lock_guard lock(mutex);
            finished.push_back(i);
        },
        [&](std::size_t i) {
            const std::lock_guard lock(mutex);
            EXPECT_NE(std::find(finished.begin(), finished.end(), i), finished.end()) << "delivered before finishing";
            delivered.push_back(i);
        });
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(finished, delivered);
}

// Two workers run two tasks at once: each waits to see the other start.
TEST(BatchRunner, WorkersRunAtOnceWithTheEndingSignalsBlocked) {
    std::atomic<int> started{0};
    std::atomic<int> met{0};
    std::atomic<int> signals_blocked{0};
    run_batch(
        2, 2,
        [&](std::size_t) {
            started.fetch_add(1);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (started.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            if (started.load() == 2) met.fetch_add(1);
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            if (sigismember(&mask, SIGINT) && sigismember(&mask, SIGTERM) && sigismember(&mask, SIGHUP))
                signals_blocked.fetch_add(1);
        },
        [](std::size_t) {});
    EXPECT_EQ(met.load(), 2);
    EXPECT_EQ(signals_blocked.load(), 2);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_FALSE(sigismember(&mask, SIGINT)) << "the caller's mask is restored";
}

TEST(BatchRunner, EmptyBatchAndMoreWorkersThanTasks) {
    int runs = 0;
    run_batch(
        0, 4, [&](std::size_t) { ++runs; }, [](std::size_t) {});
    EXPECT_EQ(runs, 0);
    std::vector<std::size_t> delivered;
    run_batch(
        2, 64, [](std::size_t) {}, [&](std::size_t i) { delivered.push_back(i); });
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1}));
}

// In a child process: three threads each create and arm a file (a fourth
// file is released again), then SIGINT arrives. The child must die of the
// signal with every armed file gone and the released one kept.
TEST(InterruptedFiles, SignalRemovesEveryArmedFile) {
    std::string name = (fs::temp_directory_path() / "tarnwick-interrupt-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    const fs::path dir = name;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        interrupted_files::remove_on_interrupt();
        std::vector<std::thread> writers;
        for (int w = 0; w < 3; ++w)
            writers.emplace_back([&, w] {
                const int slot = interrupted_files::claim();
                if (slot < 0) _exit(3);
                const std::string path = (dir / ("armed" + std::to_string(w))).string();
                std::fclose(std::fopen(path.c_str(), "w"));
                interrupted_files::arm(slot, path.c_str());
            });
        for (std::thread& t : writers) t.join();
        const int kept = interrupted_files::claim();
        const std::string path = (dir / "released").string();
        std::fclose(std::fopen(path.c_str(), "w"));
        interrupted_files::arm(kept, path.c_str());
        interrupted_files::release(kept);
        std::raise(SIGINT);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"released"});
    fs::remove_all(dir);
}

// With every slot taken, a FIFO is still written (a stream leaves nothing to
// remove); a regular file is refused, since a signal could not remove it.
TEST(InterruptedFiles, OnlyRegularFilesTakeASlot) {
    std::string name = (fs::temp_directory_path() / "tarnwick-slot-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    const fs::path dir = name;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Apart, so the taken slots never reach the other tests.
        while (interrupted_files::claim() >= 0) {
        }
        try {
            OutputFile stream(fifo);
            if (!stream.streaming()) _exit(3);
        } catch (const FileError&) {
            _exit(4);
        }
        try {
            OutputFile regular(dir / "out.wav");
            _exit(5);
        } catch (const FileError&) {
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    close(reader);
    fs::remove_all(dir);
}

}  // namespace
