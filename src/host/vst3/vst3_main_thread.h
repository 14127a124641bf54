// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Vst3MainThreadWaker: brings queued main-thread tasks back to the thread that
// created the instance. VST3 has no host call for that, so on Windows the
// instance keeps a hidden message-only window on its creating thread and posts
// it a message; the window's procedure runs the tasks there. Elsewhere the
// host's run loop can only carry them while the editor is attached, so until
// then nothing can be woken and such tasks are dropped.
//
// Threads: constructed and destroyed on the instance's creating thread;
// `wake` from any thread, never waits.
#pragma once

#include <functional>

namespace vst3_glue {

class Vst3MainThreadWaker {
public:
    explicit Vst3MainThreadWaker(std::function<void()> on_wake);
    ~Vst3MainThreadWaker();
    Vst3MainThreadWaker(const Vst3MainThreadWaker&) = delete;
    Vst3MainThreadWaker& operator=(const Vst3MainThreadWaker&) = delete;

    // Asks for `on_wake` on the creating thread; false when nothing can carry it.
    bool wake() noexcept;

private:
    std::function<void()> on_wake_;
#if defined(_WIN32)
    void* window_ = nullptr;  // HWND, kept out of this header
    friend struct Vst3WakerWindow;
#endif
};

}  // namespace vst3_glue
