// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "audio_io/interrupted_files.h"

#include "cli/progress_bar.h"
#include "platform/process.h"

#include <atomic>
#include <cstring>

namespace interrupted_files {
namespace {

enum State : int { FREE, CLAIMED, ARMED };

struct Slot {
    std::atomic<int> state{FREE};
    char path[4096]{};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// Constant-initialised: the slots lie in zero pages the system maps only as
// they are used, rather than being written at start-up.
constinit Slot slots[CAPACITY];
std::atomic<int> ending{0};
std::atomic<std::size_t> batch_total{0};
std::atomic<std::size_t> files_kept{0};

static_assert(std::atomic<std::size_t>::is_always_lock_free, "the interrupt handler reads the counts");

// "N" without the C library's formatting, which a signal handler may not call.
char* decimal(std::size_t value, char* end) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

void say_what_was_kept() {
    if (batch_total.load() == 0) return;  // nothing was being written
    char kept[24];
    char total[24];
    kept[sizeof(kept) - 1] = '\0';
    total[sizeof(total) - 1] = '\0';
    platform::write_error_now("tarnwick-render: interrupted: ");
    platform::write_error_now(decimal(files_kept.load(), kept + sizeof(kept) - 1));
    platform::write_error_now(" of ");
    platform::write_error_now(decimal(batch_total.load(), total + sizeof(total) - 1));
    platform::write_error_now(" files finished and kept, the unfinished ones removed\n");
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
    say_what_was_kept();
    platform::end_interrupted();
}

}  // namespace

void remove_on_interrupt() { platform::on_interrupt(remove_all); }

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

void file_kept() noexcept { files_kept.fetch_add(1); }

}  // namespace interrupted_files
