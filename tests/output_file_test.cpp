// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// OutputFile and write protection: an existing file its user may not write
// is refused before anything is written, as sox and cp refuse it; one they
// may write (root may write any) is replaced as before. As root the refusal
// is tried by a child that has become an unprivileged user.
#include "audio_io/output_file.h"
#include "render_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

std::string contents(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes "new" through an OutputFile; the error's text, or "" once committed.
std::string replace(const fs::path& target) {
    try {
        OutputFile file(target);
        if (write(file.fd(), "new", 3) != 3) return "short write";
        file.commit();
        return "";
    } catch (const FileError& e) {
        return e.what();
    }
}

class WriteProtection : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "tarnwick-output-file-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name;
        // Anyone may create files here: only the file's own mode stands in the way.
        fs::permissions(dir, fs::perms::all);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_old(const fs::path& path, fs::perms mode) const {
        std::ofstream(path) << "old";
        fs::permissions(path, mode);
    }

    fs::path dir;
};

TEST_F(WriteProtection, AFileItsUserMayNotWriteIsRefusedAndKept) {
    const fs::path target = dir / "out.wav";
    write_old(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(3);
        const std::string error = replace(target);
        _exit(error == target.string() + ": is write-protected; not replaced" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left
}

TEST_F(WriteProtection, AFileItsUserMayWriteIsReplacedKeepingItsMode) {
    const fs::path target = dir / "out.wav";
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    write_old(target, mode);
    EXPECT_EQ(replace(target), "");
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), mode);
}

TEST_F(WriteProtection, RootMayReplaceAReadOnlyFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may write a read-only file";
    const fs::path target = dir / "out.wav";
    write_old(target, fs::perms::owner_read);
    EXPECT_EQ(replace(target), "");
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read);
}

}  // namespace
