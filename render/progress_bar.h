// ProgressBar: one line on standard error, drawn only when standard error is
// a terminal and a file has been rendering for more than a second, so short
// files and scripts that capture standard error never see it. Cleared when
// the file is done.
#pragma once

#include <chrono>
#include <string>

class ProgressBar {
public:
    // `enabled` false draws nothing whatever the terminal.
    ProgressBar(bool enabled, std::string label);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done, std::uint64_t total);

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool drawn_ = false;
    std::string label_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_draw_{};
};
