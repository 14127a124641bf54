/*
 * Redraws one line on standard error, throttled by a steady clock, and erases it on destruction if
 * it was ever drawn.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace {

constexpr auto DELAY = std::chrono::seconds(1);
constexpr auto INTERVAL = std::chrono::milliseconds(100);
constexpr int WIDTH = 30;

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::string label)
    : enabled_(enabled && isatty(STDERR_FILENO) == 1), label_(std::move(label)) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total) {
    if (!enabled_ || total == 0) return;
    const auto now = Clock::now();
    // start_ is set at construction, so the delay counts from there, not from the first update.
    if (now - start_ < DELAY || now - last_draw_ < INTERVAL) return;
    last_draw_ = now;
    drawn_ = true;
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    // 45 of 60 gives 0.75 * 30 = 22.5, cut to 22 '#' and padded with 8 dots.
    const int filled = static_cast<int>(fraction * WIDTH);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(WIDTH, '.');
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%", label_.c_str(), bar.c_str(), static_cast<int>(fraction * 100.0));
    std::fflush(stderr);
}
