// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The system's side of reading and writing the audio: file descriptors as
// libsndfile takes them, temporary files, the replacing rename, and the
// targets that are streams (on POSIX a character device, FIFO or socket; on
// Windows the NUL device). Functions returning an int give -1 on failure,
// with last_error_text() saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

enum class StreamKind { none, device, fifo, socket, other };

// The device that takes whatever is written and keeps nothing.
#ifdef _WIN32
constexpr char DISCARDING_DEVICE[] = "NUL";
#else
constexpr char DISCARDING_DEVICE[] = "/dev/null";
#endif

[[nodiscard]] int open_for_reading(const std::filesystem::path& path);
// Standard input, duplicated; standard output as it is (both binary).
[[nodiscard]] int duplicate_standard_input();
[[nodiscard]] int standard_output();
[[nodiscard]] bool is_regular_file(int fd);
// Reads at `offset` without moving the file position; bytes read or -1.
[[nodiscard]] std::int64_t read_at(int fd, void* buffer, std::size_t size, std::int64_t offset);
[[nodiscard]] std::int64_t read_some(int fd, void* buffer, std::size_t size);
[[nodiscard]] std::int64_t write_some(int fd, const void* buffer, std::size_t size);
bool rewind(int fd);
// Moves the file position to `offset` from the start.
[[nodiscard]] bool seek_to(int fd, std::int64_t offset);
int close_file(int fd);

// A new file `folder`/`stem` plus a unique ending, created exclusively, its
// name in `created`. Removing it is the caller's.
[[nodiscard]] int create_temporary(const std::filesystem::path& folder, const std::string& stem,
                                   std::filesystem::path& created);
// A temporary file with no name left to remove.
[[nodiscard]] int create_anonymous_temporary();
// Flushes the data to the disk; the file takes the target's owner, group and
// permissions (a new file those a new file gets). The owner and group as far
// as this user may give them: root any, others a group of their own.
[[nodiscard]] bool finish_file(int fd, const std::filesystem::path& target);
// How many names (hard links) the target has besides this one; 0 when it has
// none or does not exist.
[[nodiscard]] std::uint64_t other_names(const std::filesystem::path& target);
// Why the target must not be replaced (it is read-only, or open in another
// program), or empty.
[[nodiscard]] std::string refusal_to_replace(const std::filesystem::path& target);
// Puts `temporary` in the target's place in one step; the cause when it cannot.
[[nodiscard]] std::string replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target);
void remove_file(const std::filesystem::path& path) noexcept;

// What kind of stream an existing path names, through links.
[[nodiscard]] StreamKind stream_kind(const std::filesystem::path& path);
// Another name of what standard output is (/dev/stdout, /dev/fd/1).
[[nodiscard]] bool names_standard_output(const std::filesystem::path& path);
// Opens (or connects to) a stream target for writing; -1 and the cause in `error`.
[[nodiscard]] int open_stream(const std::filesystem::path& path, StreamKind kind, std::string& error);

}  // namespace platform
