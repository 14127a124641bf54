// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// A private Xvfb for a whole process: Mesa's software OpenGL, a 1024×768×24
// screen, DISPLAY pointing at it.
//
// XvfbDisplay starts and stops the server and needs no test framework, so the
// benchmarks use it too (they define TARNWICK_XVFB_WITHOUT_GTEST). Tests
// register XvfbEnvironment, which starts it before the first test:
// ::testing::AddGlobalTestEnvironment(new XvfbEnvironment).
//
// TARNWICK_MESA_SOFTWARE_DRIVER names the Mesa driver to keep loaded.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

class XvfbDisplay {
public:
    XvfbDisplay() = default;
    ~XvfbDisplay() { stop(); }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts the server once and sets DISPLAY; false, with the reason in
    // `error`, when it does not start.
    bool start(std::string& error) {
        if (pid_ > 0) return true;
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Mesa unloads its driver when the last context goes; kept loaded, what
        // the driver still holds at exit stays visible to LeakSanitizer as
        // reachable instead of being reported as a leak of an unknown module.
        dlopen(TARNWICK_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) {
            error = "pipe failed";
            return false;
        }
        const std::string fd_text = std::to_string(pipe_fds[1]);
        pid_ = fork();
        if (pid_ < 0) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            error = "fork failed";
            return false;
        }
        if (pid_ == 0) {
            close(pipe_fds[0]);
            // Dies with its parent, even a crashed one, and holds none of its pipes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(pipe_fds[0]);
        if (number.empty()) {
            stop();
            error = "Xvfb did not start (is the xvfb package installed?)";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    void stop() noexcept {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaped here, before the process goes on to exit.
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

#ifndef TARNWICK_XVFB_WITHOUT_GTEST
#include <gtest/gtest.h>

class XvfbEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(display_.start(error)) << error;
    }
    void TearDown() override { display_.stop(); }

private:
    XvfbDisplay display_;
};
#endif
