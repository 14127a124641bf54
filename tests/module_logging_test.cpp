// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// TARNWICK_LOG as a user sets it before the host loads the module: the module
// reads it once, so each test runs in a process of its own (see CMakeLists).
// The line comes from a main-thread query of an extension the module lacks.
#include "clap_test_host.h"
#include "module_loader.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr char UNKNOWN_EXTENSION[] = "com.example.not-an-extension";
constexpr char EXPECTED_LINE_END[] = "[tarnwick] [info] Unsupported CLAP extension queried: com.example.not-an-extension";

void query_unknown_extension() {
    std::string error;
    void* module = load_module(TARNWICK_MODULE_PATH, error);
    ASSERT_NE(module, nullptr) << error;
    const auto* entry = static_cast<const clap_plugin_entry*>(module_symbol(module, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(TARNWICK_MODULE_PATH));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    TestHost host;
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "com.tarnwick.tarnwick");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    EXPECT_EQ(plugin->get_extension(plugin, UNKNOWN_EXTENSION), nullptr);
    plugin->destroy(plugin);
    entry->deinit();
}

// The one line of `text` that names the extension.
std::string line_naming_extension(const std::string& text) {
    std::istringstream lines(text);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find(UNKNOWN_EXTENSION) == std::string::npos) continue;
        EXPECT_TRUE(found.empty()) << "logged twice:\n" << text;
        found = line;
    }
    return found;
}

TEST(ModuleLogging, ToStandardError) {
    ASSERT_TRUE(set_environment("TARNWICK_LOG", "stderr"));
    testing::internal::CaptureStderr();
    query_unknown_extension();
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(line_naming_extension(text).ends_with(EXPECTED_LINE_END)) << text;
}

TEST(ModuleLogging, ToAFile) {
    // A fixed name, cleared first: the module keeps its log open until the
    // process ends, and Windows cannot delete an open file.
    const fs::path path = fs::temp_directory_path() / "tarnwick_module_logging_test.log";
    fs::remove(path);
    ASSERT_TRUE(set_environment("TARNWICK_LOG", path.string().c_str()));
    testing::internal::CaptureStderr();
    query_unknown_extension();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(line_naming_extension(text.str()).ends_with(EXPECTED_LINE_END)) << text.str();
}

}  // namespace
