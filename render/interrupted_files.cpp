// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "interrupted_files.h"

#include "progress_bar.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

namespace interrupted_files {
namespace {

enum State : int { FREE, CLAIMED, ARMED };

struct Slot {
    std::atomic<int> state{FREE};
    char path[4096];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

Slot slots[CAPACITY];
std::atomic<int> ending{0};
std::atomic<std::size_t> batch_total{0};
std::atomic<std::size_t> kept{0};

static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handler reads the counts");

// Appends `value` in decimal; async-signal-safe, unlike the formatting functions.
char* put_number(char* out, std::size_t value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

char* put_text(char* out, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return out + length;
}

void say_what_was_kept() {
    const std::size_t total = batch_total.load();
    if (total == 0) return;
    char line[160];
    char* out = put_text(line, "tarnwick-render: interrupted: ");
    out = put_number(out, kept.load());
    out = put_text(out, " of ");
    out = put_number(out, total);
    out = put_text(out, " files finished and kept, the unfinished ones removed\n");
    (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(out - line));
}

void remove_all(int signal) {
    ending.store(1);
    for (Slot& slot : slots) {
        // A claim made before `ending` was set may be creating its file: wait
        // (at most a second, in case this very thread holds it) for its name.
        timespec pause{0, 1000000};
        for (int waited = 0; slot.state.load() == CLAIMED && waited < 1000; ++waited) nanosleep(&pause, nullptr);
        if (slot.state.load() == ARMED) unlink(slot.path);
    }
    ProgressBar::end_line_on_signal();
    say_what_was_kept();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void remove_on_interrupt() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, remove_all);
}

int claim() noexcept {
    for (std::size_t i = 0; i < CAPACITY; ++i) {
        int expected = FREE;
        if (slots[i].state.compare_exchange_strong(expected, CLAIMED)) {
            if (ending.load() != 0) {
                slots[i].state.store(FREE);
                return -1;
            }
            return static_cast<int>(i);
        }
    }
    return -1;
}

void arm(int slot, const char* path) noexcept {
    Slot& s = slots[static_cast<std::size_t>(slot)];
    const std::size_t length = std::strlen(path);
    // Longer than any path the system opens: nothing to keep.
    if (length >= sizeof(s.path)) {
        s.state.store(FREE);
        return;
    }
    std::memcpy(s.path, path, length + 1);
    s.state.store(ARMED);
}

void release(int slot) noexcept {
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(FREE);
}

void announce_batch(std::size_t total) noexcept { batch_total.store(total); }

void file_kept() noexcept { kept.fetch_add(1); }

}  // namespace interrupted_files
