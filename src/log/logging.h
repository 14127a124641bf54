// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The plug-in's one process-wide logger. TARNWICK_LOG picks where it writes:
// standard error, the Windows debugger, or a file (see docs/manual.md, "Logging").
// Error, warning and info are written; debug and trace are not.
// Threading: every function here may be called from any thread, concurrently.
// Writing a message locks and allocates, so never log from the audio thread.
// Before init_logging has run, messages are dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warning, Error };

// Sets the logger up from TARNWICK_LOG. Hosts may call a module's init more
// than once, even at the same time: only the first call does anything, and
// every call returns once the logger is ready.
void init_logging() noexcept;

// Whether a message of `level` would be written; lets callers skip building it.
[[nodiscard]] bool log_enabled(LogLevel level) noexcept;

// Writes `message` as one line, as is (no formatting placeholders).
void log_message(LogLevel level, std::string_view message) noexcept;

// Tests only: sets the logger up again, as if TARNWICK_LOG held `value`
// (nullopt: unset). Unlike init_logging, it runs every time it is called.
void init_logging_for_test(std::optional<std::string_view> value);
