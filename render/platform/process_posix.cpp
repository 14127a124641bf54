// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "platform/process.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

namespace platform {
namespace {

// Passes interrupts to one registered handler and ends the process by the signal that came,
// besides holding the arguments, the terminal checks and the CPU count. on_interrupt() stores the
// handler before installing on_signal(), which would otherwise call a null pointer; on_signal()
// notes the signal, and the handler ends through end_interrupted(), which reads it.
void (*interrupt_handler)() = nullptr;
// 0 until a signal comes; the type can be written whole from a handler.
volatile std::sig_atomic_t received = 0;

void on_signal(int signal) {
    received = signal;
    interrupt_handler();
}

static_assert(sizeof(sigset_t) <= 128, "InterruptsToMainThread keeps a sigset_t");

}  // namespace

Arguments::Arguments(int argc, char** argv) : words_(argv, argv + argc) {
    // Taken once words_ is complete, as a growing vector would move the strings. The closing null
    // is the entry argc() leaves out.
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
}

void prepare_console() {}
bool standard_input_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool standard_output_is_terminal() { return isatty(STDOUT_FILENO) == 1; }
bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }
bool console_takes_escapes() { return true; }

void write_error_now(const char* text) noexcept { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

unsigned usable_cpus() noexcept {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    // hardware_concurrency() may give 0 when it does not know, hence at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

void on_interrupt(void (*handler)()) noexcept {
    interrupt_handler = handler;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, on_signal);
}

void end_interrupted() noexcept {
    const int signal = received != 0 ? static_cast<int>(received) : SIGINT;
    // Without this the raised signal would enter on_signal() again.
    std::signal(signal, SIG_DFL);
    // Blocked while its handler runs: let it through, so it ends the program now.
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    std::raise(signal);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);
    // Reached only if the signal did not end the process; the status is the shell's for it, 130
    // for SIGINT (128 + 2).
    _exit(128 + signal);
}

void remove_file_now(const char* path) noexcept { unlink(path); }

void pause_a_moment() noexcept {
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
}

InterruptsToMainThread::InterruptsToMainThread() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&blocked, signal);
    // A new thread inherits its creator's mask, so threads must be started while this object
    // lives.
    pthread_sigmask(SIG_BLOCK, &blocked, reinterpret_cast<sigset_t*>(saved_));
}

InterruptsToMainThread::~InterruptsToMainThread() {
    // The mask belongs to the thread, so this has to run in the one that constructed the object;
    // signals blocked before stay blocked.
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

}  // namespace platform
