// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "interrupted_files.h"

#include "platform/process.h"
#include "progress_bar.h"

#include <atomic>
#include <cstring>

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
std::atomic<unsigned> files_kept{0};

static_assert(std::atomic<unsigned>::is_always_lock_free, "the interrupt handler reads the count");

// "N" without the C library's formatting, which a signal handler may not call.
char* decimal(unsigned value, char* end) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void remove_all() {
    ending.store(1);
    for (Slot& slot : slots) {
        // A claim made before `ending` was set may be creating its file: wait
        // (at most a second, in case this very thread holds it) for its name.
        for (int waited = 0; slot.state.load() == CLAIMED && waited < 1000; ++waited) platform::pause_a_moment();
        if (slot.state.load() == ARMED) platform::remove_file_now(slot.path);
    }
    ProgressBar::end_line_on_signal();
    const unsigned kept = files_kept.load();
    char count[16];
    char* const end = count + sizeof(count) - 1;
    *end = '\0';
    platform::write_error_now("tarnwick-render: interrupted: ");
    platform::write_error_now(decimal(kept, end));
    platform::write_error_now(kept == 1 ? " finished file kept, no unfinished file left\n"
                                        : " finished files kept, no unfinished file left\n");
    platform::end_interrupted();
}

}  // namespace

void remove_on_interrupt() { platform::on_interrupt(remove_all); }

void kept() noexcept { files_kept.fetch_add(1); }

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

}  // namespace interrupted_files
