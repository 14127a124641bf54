// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ProgressBar: one line on standard error, drawn only when standard error is
// a terminal (a console on Windows) and a file has been rendering for more than a second, so short
// files and scripts that capture standard error never see it. It shows the
// time spent, the time left and the speed against real time, and is cleared
// when the file is done; a signal that ends the program ends the line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ProgressBar {
public:
    // `enabled` false draws nothing whatever the terminal.
    ProgressBar(bool enabled, std::string label, int sample_rate);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done, std::uint64_t total);

    // From a signal handler (async-signal-safe): ends a drawn line, so the
    // shell's prompt does not land on it.
    static void end_line_on_signal() noexcept;

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool drawn_ = false;
    std::size_t shown_ = 0;  // bytes of the line drawn last
    std::string label_;
    double sample_rate_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
};

// One file of a batch as far as it has gone, in seconds of audio: its whole
// length is 0 until it is known (the file is opened).
struct FileProgress {
    double done_seconds = 0.0;
    double total_seconds = 0.0;
    bool finished = false;
};

// The time a batch still takes, `elapsed` seconds in: the audio still to
// render over the pace so far (audio seconds rendered per second, the files
// in progress counted as far as they have gone, so the estimate does not rise
// while they render); files not yet opened are taken to be as long as the
// average of those that are. Nothing before any audio is rendered.
[[nodiscard]] std::optional<double> batch_time_left(double elapsed, const std::vector<FileProgress>& files);

// BatchProgress: the one line for a batch rendered by several workers at
// once, where per-file bars would tangle: files done of all, the time spent
// and, once audio is rendered, the time left (batch_time_left). Drawn on
// standard error under the same rules as ProgressBar (a terminal, after a second).
class BatchProgress {
public:
    BatchProgress(bool enabled, std::size_t total);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // From any thread, as file `index` renders: seconds of audio done of its total.
    void file_progress(std::size_t index, double done_seconds, double total_seconds) noexcept;
    // File `index` has ended (rendered, failed or skipped): nothing of it is left to do.
    void file_finished(std::size_t index) noexcept;
    void update(std::size_t done);
    // Takes the line away so that other lines can be printed; update() draws it again.
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        std::atomic<double> done{0.0}, total{0.0};
        std::atomic<bool> finished{false};
    };
    bool enabled_;
    bool drawn_ = false;
    std::size_t total_;
    std::vector<Slot> files_;
    Clock::time_point start_ = Clock::now();
};
