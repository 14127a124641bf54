// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "cli/progress_bar.h"

#include "cli/terminal_text.h"
#include "platform/process.h"

#include <csignal>
#include <cstdio>

namespace {

// Draws progress on standard error, as a bar for one file or a count for a batch, and only if that
// is a terminal. Nothing appears in the first second, so short runs stay silent. Both displays
// redraw a single unfinished line and share line_open, which tells a signal whether that line
// still needs a newline. It is set before drawing and reset before clearing.
constexpr auto DELAY = std::chrono::seconds(1);
constexpr auto INTERVAL = std::chrono::milliseconds(100);
constexpr int WIDTH = 30;

// Of a type that a signal handler may read while the main code writes it.
volatile std::sig_atomic_t line_open = 0;

// Back to the start of the line, cleared; where the console takes no escapes,
// the previous line is overwritten with spaces.
void clear_line(std::size_t previous) {
    if (platform::console_takes_escapes()) {
        std::fputs("\r\033[K", stderr);
        return;
    }
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(previous), "");
}

std::string clock_text(double seconds) {
    // Rounded before the split, so 59.6 s gives "1:00" and never "0:60". Minutes run on past the
    // hour: 3600 s is "60:00".
    const auto whole = static_cast<long>(seconds + 0.5);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%ld:%02ld", whole / 60, whole % 60);
    return buffer;
}

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::string label, int sample_rate)
    : enabled_(enabled && platform::standard_error_is_terminal()),
      label_(terminal_text(label)),
      sample_rate_(sample_rate) {}

ProgressBar::~ProgressBar() {
    // A bar that never appeared leaves the terminal untouched.
    if (!drawn_) return;
    line_open = 0;
    clear_line(shown_);
}

void ProgressBar::end_line_on_signal() noexcept {
    // Reads the flag and writes directly, without stdio, whose lock the interrupted code may hold.
    if (line_open) platform::write_error_now("\n");
}

void ProgressBar::update(std::uint64_t done, std::uint64_t total) {
    // Both counts are divisors below. done must not exceed total, as the difference is unsigned.
    if (!enabled_ || total == 0 || done == 0) return;
    const auto now = Clock::now();
    if (now - start_ < DELAY || now - last_draw_ < INTERVAL) return;
    last_draw_ = now;
    drawn_ = true;
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    // Rounded down: a quarter done is 7.5 of 30, so 7 marks, and the resize fills up with dots.
    const int filled = static_cast<int>(fraction * WIDTH);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(WIDTH, '.');
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Assumes a steady pace: 10 s for the first quarter leaves 10 * 3 / 1 = 30 s.
    const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    // Seconds of audio per second spent: 480000 frames at 48000 Hz in 2 s are 5 times real time.
    const double speed = static_cast<double>(done) / sample_rate_ / elapsed;
    // Open before anything is shown: a signal that comes as the line appears still ends it.
    line_open = 1;
    clear_line(shown_);
    const int length =
        std::fprintf(stderr, "%s [%s] %3d%%  %s elapsed, %s left, %.1f\u00D7 real time", label_.c_str(), bar.c_str(),
                     static_cast<int>(fraction * 100.0), clock_text(elapsed).c_str(), clock_text(left).c_str(), speed);
    // Kept for the next clear_line, which may have to blank that many columns; a failed print
    // returns a negative number and counts as 0.
    shown_ = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::fflush(stderr);
}

BatchProgress::BatchProgress(bool enabled, std::size_t total)
    : enabled_(enabled && total > 1 && platform::standard_error_is_terminal()), total_(total) {}

BatchProgress::~BatchProgress() { clear(); }

void BatchProgress::clear() {
    // Makes repeated calls harmless: main clears before each message and at the end, and the
    // destructor once more.
    if (!drawn_) return;
    drawn_ = false;
    line_open = 0;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void BatchProgress::update(std::size_t done) {
    if (!enabled_) return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    if (elapsed < std::chrono::duration<double>(DELAY).count()) return;
    std::string text = "tarnwick-render: " + std::to_string(done) + " of " + std::to_string(total_) + " files done, " +
                       clock_text(elapsed) + " spent";
    // No estimate before the first file is done, which would divide by zero, nor after the last.
    // With 2 of 6 done in 10 s, 20 s are left.
    if (done > 0 && done < total_)
        text += ", " + clock_text(elapsed * static_cast<double>(total_ - done) / static_cast<double>(done)) + " left";
    line_open = 1;
    drawn_ = true;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
}
