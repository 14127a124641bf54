// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ProgressBar: one line on standard error, drawn only when standard error is
// a terminal (a console on Windows) and a file has been rendering for more than a second, so short
// files and scripts that capture standard error never see it. It shows the
// time spent, the time left and the speed against real time, and is cleared
// when the file is done; a signal that ends the program ends the line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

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

// BatchProgress: the one line for a batch rendered by several workers at
// once, where per-file bars would tangle: files done of all, the time spent
// and, once a file is done, the time left at that pace. Drawn on standard
// error under the same rules as ProgressBar (a terminal, after a second).
class BatchProgress {
public:
    BatchProgress(bool enabled, std::size_t total);
    ~BatchProgress();
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    void update(std::size_t done);
    // Takes the line away so that other lines can be printed; update() draws it again.
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool drawn_ = false;
    std::size_t total_;
    Clock::time_point start_ = Clock::now();
};
