// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The logger behind logging.h, built on spdlog. spdlog and fmt are used
// header-only, so the module links no shared logging library, and the logger
// is kept out of spdlog's registry and default logger: another plug-in in the
// same host may use spdlog too, under any name.
// Threading: the current logger sits in an atomic shared_ptr, so a re-init
// never frees it under a writer; the sinks serialise lines with their mutex.
#include "log/logging.h"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace {

constexpr const char* LOGGER_NAME = "tarnwick";
constexpr const char* LINE_PATTERN = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v";
constexpr spdlog::level::level_enum LOWEST_WRITTEN = spdlog::level::info;

// Hosts start scanner processes: the log's descriptor should not leak into them.
#ifdef _WIN32
constexpr const char* APPEND_MODE = "ab";
#else
constexpr const char* APPEND_MODE = "abe";
#endif

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Our own sink for stderr and files. spdlog's file sink creates missing
// folders and retries a failed open for a while, where we want a plain "open
// for append, or fall back"; its Windows stderr sink keeps the handle it saw
// first and fails once the host redirects stderr. Writing through the C
// stream follows the redirection and lets stderr's text mode end lines as the
// platform does.
class StreamSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // `owned` is closed with the sink; stderr is not owned.
    StreamSink(std::FILE* stream, FileHandle owned) : stream_(stream), owned_(std::move(owned)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        std::fwrite(line.data(), 1, line.size(), stream_);
        // Flushed per line: a log is read most after a crash.
        std::fflush(stream_);
    }
    void flush_() override { std::fflush(stream_); }

private:
    std::FILE* stream_;
    FileHandle owned_;
};

#ifdef _WIN32
class DebuggerSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        line.push_back('\0');
        OutputDebugStringA(line.data());
    }
    void flush_() override {}
};
#endif

enum class Destination { StandardError, Debugger, File };

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) noexcept {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

Destination destination_for(std::string_view value) noexcept {
    if (equals_ignoring_case(value, "stderr")) return Destination::StandardError;
#ifdef _WIN32
    if (equals_ignoring_case(value, "windbg")) return Destination::Debugger;
    if (value.empty()) return IsDebuggerPresent() ? Destination::Debugger : Destination::StandardError;
#else
    // No debugger output here: "windbg" and the default both mean stderr.
    if (equals_ignoring_case(value, "windbg") || value.empty()) return Destination::StandardError;
#endif
    return Destination::File;
}

std::shared_ptr<spdlog::logger> make_logger(spdlog::sink_ptr sink) {
    auto logger = std::make_shared<spdlog::logger>(LOGGER_NAME, std::move(sink));
    // "\n" everywhere: log files read the same on every platform, and stderr's
    // text mode makes it CR LF where that is the convention.
    logger->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(LINE_PATTERN, spdlog::pattern_time_type::local, "\n"));
    logger->set_level(LOWEST_WRITTEN);
    return logger;
}

std::shared_ptr<spdlog::logger> make_stderr_logger() {
    return make_logger(std::make_shared<StreamSink>(stderr, nullptr));
}

std::shared_ptr<spdlog::logger> build_logger(std::string_view value) {
    switch (destination_for(value)) {
        case Destination::StandardError: return make_stderr_logger();
#ifdef _WIN32
        case Destination::Debugger: return make_logger(std::make_shared<DebuggerSink>());
#else
        case Destination::Debugger: return make_stderr_logger();
#endif
        case Destination::File: break;
    }
    const std::string path(value);
    errno = 0;
    if (FileHandle file{std::fopen(path.c_str(), APPEND_MODE)}) {
        std::FILE* const stream = file.get();
        return make_logger(std::make_shared<StreamSink>(stream, std::move(file)));
    }
    const std::string reason = std::error_code(errno, std::generic_category()).message();
    auto fallback = make_stderr_logger();
    fallback->warn("cannot open log file \"{}\" ({}); logging to standard error", path, reason);
    return fallback;
}

constinit std::atomic<std::shared_ptr<spdlog::logger>> current_logger;

void install_logger(std::optional<std::string_view> value) noexcept {
    try {
        current_logger.store(build_logger(value.value_or(std::string_view{})), std::memory_order_release);
    } catch (...) {
        // Out of memory or a sink that would not start: run without a log
        // rather than let the failure reach the host.
    }
}

spdlog::level::level_enum to_spdlog(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Trace: return spdlog::level::trace;
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::err;
}

}  // namespace

void init_logging() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            const char* value = std::getenv("TARNWICK_LOG");
            install_logger(value ? std::optional<std::string_view>(value) : std::nullopt);
        });
    } catch (...) {
        // call_once itself failed (a system error): no log, but the host goes on.
    }
}

bool log_enabled(LogLevel level) noexcept {
    const auto logger = current_logger.load(std::memory_order_acquire);
    return logger && logger->should_log(to_spdlog(level));
}

void log_message(LogLevel level, std::string_view message) noexcept {
    const auto logger = current_logger.load(std::memory_order_acquire);
    if (!logger) return;
    try {
        logger->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
    } catch (...) {
        // A line that could not be written is lost; the caller carries on.
    }
}

void init_logging_for_test(std::optional<std::string_view> value) { install_logger(value); }
