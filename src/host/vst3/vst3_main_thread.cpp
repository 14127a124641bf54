// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "host/vst3/vst3_main_thread.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <utility>

namespace vst3_glue {

#if defined(_WIN32)

// Carries a wake-up to the thread that built the waker, on Windows by way of a posted window
// message. create stores the waker's address in the window, wake posts the message, and procedure
// reads the address back and calls on_wake_. That happens only when the creating thread pumps
// messages. Elsewhere wake reports false.
struct Vst3WakerWindow {
    static constexpr UINT WAKE_MESSAGE = WM_APP + 1;
    static constexpr wchar_t CLASS_NAME[] = L"tarnwick-vst3-main-thread";

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WAKE_MESSAGE) {
            auto* waker = reinterpret_cast<Vst3MainThreadWaker*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (waker) waker->on_wake_();
            return 0;
        }
        return DefWindowProcW(window, message, w, l);
    }

    static HINSTANCE module() {
        HMODULE module = nullptr;
        // Finding the module by the address of procedure yields this library, not the host's
        // executable. The reference count is left alone, so nothing has to be freed.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&procedure), &module);
        return module;
    }

    static HWND create(Vst3MainThreadWaker* waker) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = module();
        window_class.lpszClassName = CLASS_NAME;
        RegisterClassW(&window_class);  // fails harmlessly once registered
        HWND window = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module(), nullptr);
        if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(waker));
        return window;
    }
};

// on_wake_ is declared before window_, so the callback exists before a window that could call it.
Vst3MainThreadWaker::Vst3MainThreadWaker(std::function<void()> on_wake)
    : on_wake_(std::move(on_wake)), window_(Vst3WakerWindow::create(this)) {}

Vst3MainThreadWaker::~Vst3MainThreadWaker() {
    // Windows lets only the creating thread destroy a window.
    if (window_) DestroyWindow(static_cast<HWND>(window_));
}

bool Vst3MainThreadWaker::wake() noexcept {
    return window_ && PostMessageW(static_cast<HWND>(window_), Vst3WakerWindow::WAKE_MESSAGE, 0, 0);
}

#else

Vst3MainThreadWaker::Vst3MainThreadWaker(std::function<void()> on_wake) : on_wake_(std::move(on_wake)) {}

Vst3MainThreadWaker::~Vst3MainThreadWaker() = default;

bool Vst3MainThreadWaker::wake() noexcept { return false; }

#endif

}  // namespace vst3_glue
