// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The temporary files a signal must not leave behind. Each file being
// written holds a slot with its path (UTF-8); on an interrupt (see
// platform/process.h) the handler removes every armed slot's file, says how
// many finished files were kept, then ends the program as the interrupt would
// have. Safe with several writing threads: a slot is claimed
// before its file is created and armed once the name is known; the handler
// waits out a slot being armed, and a claim made after the signal is refused,
// so no file created before the program ends escapes.
#pragma once

#include <cstddef>

namespace interrupted_files {

// The most files written at once (one per worker).
constexpr std::size_t CAPACITY = 256;

// Installs the handlers (once, from the main thread).
void remove_on_interrupt();

// A free slot, or -1 when the program is ending or all are taken.
[[nodiscard]] int claim() noexcept;
// Records the created file's path in a claimed slot.
void arm(int slot, const char* path) noexcept;
// Frees the slot: the file is renamed or removed.
void release(int slot) noexcept;

// The run writes `total` files: the interrupt's line says how many of them
// were finished and kept (no line while nothing was announced).
void announce_batch(std::size_t total) noexcept;
// One more file of the batch is complete under its name.
void file_kept() noexcept;

}  // namespace interrupted_files
