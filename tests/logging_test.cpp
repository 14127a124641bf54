// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The logger: where TARNWICK_LOG sends lines, which levels are written, the
// fallback when a log file cannot be opened, and that init sets up only once.
// Tests re-initialise through init_logging_for_test; only one test calls
// init_logging itself, as its set-up runs once per process.
#include "log/logging.h"
#include "test_environment.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct LevelCase {
    LogLevel level;
    const char* name;  // as it appears in a written line
    bool written;
};

const LevelCase LEVELS[] = {{LogLevel::Trace, "trace", false},
                            {LogLevel::Debug, "debug", false},
                            {LogLevel::Info, "info", true},
                            {LogLevel::Warning, "warning", true},
                            {LogLevel::Error, "error", true}};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Logs "<round> <level name>" at every level.
void log_every_level(const std::string& round) {
    for (const auto& c : LEVELS) log_message(c.level, round + " " + c.name);
}

// Checks `line` is a written line of `level_name` carrying `message`.
void expect_line(const std::string& line, const std::string& level_name, const std::string& message) {
    EXPECT_NE(line.find("[tarnwick]"), std::string::npos) << line;
    EXPECT_NE(line.find("[" + level_name + "]"), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" " + message)) << line;
}

class Logging : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tarnwick_logging_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        init_logging_for_test(std::nullopt);  // lets go of any file in dir_
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
};

TEST_F(Logging, OnlyInfoAndAboveAreEnabled) {
    init_logging_for_test("stderr");
    for (const auto& c : LEVELS) EXPECT_EQ(log_enabled(c.level), c.written) << c.name;
}

TEST_F(Logging, FileIsCreatedThenAppendedToAcrossInits) {
    const fs::path path = dir_ / "tarnwick.log";
    init_logging_for_test(path.string());
    EXPECT_TRUE(fs::exists(path));
    log_every_level("first");
    init_logging_for_test(path.string());
    log_every_level("second");
    init_logging_for_test(std::nullopt);

    const auto lines = lines_of(read_file(path));
    std::vector<std::pair<std::string, std::string>> expected;  // level name, message
    for (const char* round : {"first", "second"})
        for (const auto& c : LEVELS)
            if (c.written) expected.emplace_back(c.name, std::string(round) + " " + c.name);
    ASSERT_EQ(lines.size(), expected.size()) << read_file(path);
    for (std::size_t i = 0; i < lines.size(); ++i) expect_line(lines[i], expected[i].first, expected[i].second);
}

TEST_F(Logging, MessagesAreWrittenAsIsNotAsFormatStrings) {
    init_logging_for_test("stderr");
    testing::internal::CaptureStderr();
    log_message(LogLevel::Info, "ratio {} at {0:x} {");
    const auto lines = lines_of(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    expect_line(lines[0], "info", "ratio {} at {0:x} {");
}

TEST_F(Logging, UnopenableFileFallsBackToStderrAfterOneWarning) {
    const struct {
        const char* what;
        fs::path path;
    } cases[] = {{"a folder", dir_}, {"a file in a missing folder", dir_ / "missing" / "tarnwick.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        init_logging_for_test(c.path.string());
        log_message(LogLevel::Error, "after the fallback");
        const auto lines = lines_of(testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("[warning]"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.path.string()), std::string::npos) << lines[0];
        expect_line(lines[1], "error", "after the fallback");
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));  // no folder is made for the log
}

TEST_F(Logging, StderrNamesAnyCaseAndTheDefaultWriteToStderr) {
#if defined(_WIN32)
    // Without a debugger attached, the default is stderr too.
    const std::optional<std::string> values[] = {"stderr", "STDERR", "StdErr", "", std::nullopt};
#else
    // On Linux there is no debugger output: "windbg" means stderr too.
    const std::optional<std::string> values[] = {"stderr", "STDERR", "StdErr", "windbg",
                                                 "WinDbg", "WINDBG", "",       std::nullopt};
#endif
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("(unset)"));
        testing::internal::CaptureStderr();  // from init on: it must print nothing itself
        init_logging_for_test(value ? std::optional<std::string_view>(*value) : std::nullopt);
        log_message(LogLevel::Warning, "to stderr");
        const auto lines = lines_of(testing::internal::GetCapturedStderr());
        ASSERT_EQ(lines.size(), 1u);
        expect_line(lines[0], "warning", "to stderr");
    }
}

#if defined(_WIN32)
// OutputDebugString raises DBG_PRINTEXCEPTION_C with the text before it looks
// for a debugger; a vectored handler sees it first, as a debugger would.
std::vector<std::string> debugger_lines;

LONG CALLBACK catch_debug_output(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    const auto length = static_cast<std::size_t>(record.ExceptionInformation[0]);
    const auto* text = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
    debugger_lines.emplace_back(text, length > 0 ? length - 1 : 0);  // the length counts the NUL
    return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(Logging, WindbgInAnyCaseWritesToTheDebuggerOutput) {
    void* const handler = AddVectoredExceptionHandler(1, catch_debug_output);
    ASSERT_NE(handler, nullptr);
    for (const char* value : {"windbg", "WinDbg", "WINDBG"}) {
        SCOPED_TRACE(value);
        debugger_lines.clear();
        testing::internal::CaptureStderr();
        init_logging_for_test(value);
        log_message(LogLevel::Warning, "to the debugger");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(debugger_lines.size(), 1u);
        expect_line(lines_of(debugger_lines[0]).at(0), "warning", "to the debugger");
    }
    RemoveVectoredExceptionHandler(handler);
}
#endif

TEST_F(Logging, InitFromTwoThreadsSetsUpOnceAndLaterCallsChangeNothing) {
    const fs::path first = dir_ / "first.log";
    const fs::path second = dir_ / "second.log";
    ASSERT_TRUE(set_environment("TARNWICK_LOG", first.string().c_str()));
    // Each thread logs as soon as its init returns: the logger must be ready
    // for the caller that did not run the set-up as well.
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([i] {
            init_logging();
            log_message(LogLevel::Info, "thread " + std::to_string(i) + " ready");
        });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(set_environment("TARNWICK_LOG", second.string().c_str()));
    init_logging();
    log_message(LogLevel::Info, "after a later init");
    ASSERT_TRUE(set_environment("TARNWICK_LOG", nullptr));
    init_logging_for_test(std::nullopt);

    const std::string text = read_file(first);
    for (const char* message : {"thread 0 ready", "thread 1 ready", "after a later init"})
        EXPECT_NE(text.find(message), std::string::npos) << message << " missing from:\n" << text;
    EXPECT_EQ(lines_of(text).size(), 3u) << text;
    EXPECT_FALSE(fs::exists(second));
}

}  // namespace
