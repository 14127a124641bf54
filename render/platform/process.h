// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The program's place in its system: its arguments as UTF-8, its console,
// the CPUs it may use, and how an interrupt (SIGINT, SIGTERM, SIGHUP; on
// Windows Ctrl-C, Ctrl-Break and the console closing) reaches it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The command line as UTF-8 (on Windows read from the wide command line, as
// argv holds the code page's text), with an argv over it. On Windows, where
// cmd leaves it to the program, a word with * or ? outside quotes in its last
// part is replaced by the names it matches, as a POSIX shell would.
class Arguments {
public:
    Arguments(int argc, char** argv);
    [[nodiscard]] int argc() const noexcept { return static_cast<int>(pointers_.size()) - 1; }
    [[nodiscard]] char** argv() noexcept { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Standard output and error take UTF-8 text as written, and the console, when
// there is one, shows it and interprets the progress line's escapes.
void prepare_console();
[[nodiscard]] bool standard_input_is_terminal();
[[nodiscard]] bool standard_output_is_terminal();
[[nodiscard]] bool standard_error_is_terminal();
// The console understands "\033[K" (else the progress line pads with spaces).
[[nodiscard]] bool console_takes_escapes();
// Writes to standard error from an interrupt handler.
void write_error_now(const char* text) noexcept;

// The CPUs this process may run on (an affinity mask or container may allow
// fewer than the machine has).
[[nodiscard]] unsigned usable_cpus() noexcept;

// Calls `handler` on an interrupt, in a signal handler or in the thread
// Windows starts for it; it must end with end_interrupted().
void on_interrupt(void (*handler)()) noexcept;
// Ends the program as the interrupt would have.
[[noreturn]] void end_interrupted() noexcept;
// From a handler: removes a file named in UTF-8.
void remove_file_now(const char* path) noexcept;
// From a handler: waits about a millisecond.
void pause_a_moment() noexcept;

// While alive, threads started by this thread leave interrupts to the main
// thread (POSIX signals are blocked in them; Windows sends none to threads).
class InterruptsToMainThread {
public:
    InterruptsToMainThread();
    ~InterruptsToMainThread();
    InterruptsToMainThread(const InterruptsToMainThread&) = delete;
    InterruptsToMainThread& operator=(const InterruptsToMainThread&) = delete;

private:
    alignas(16) unsigned char saved_[128];
};

}  // namespace platform
