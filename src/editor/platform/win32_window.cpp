// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The Win32 editor window (see win32_window.h). The window class is named
// after this module's load address, so two copies of the plug-in in one host
// never share a window procedure, and is unregistered with its last window.
// Threading: GUI thread only (the thread that created the window).
#include "editor/platform/win32_window.h"

#ifndef UNICODE
#define UNICODE  // the wide resource names (IDC_*) for the W functions
#endif
#include <windows.h>
#include <windowsx.h>

#include <GL/gl.h>
#include <GL/wglext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Gives the plug-in a child window inside the host's window, with an OpenGL context of its own,
// and turns Windows messages into input for ImGui. create_win32_window builds a Win32Window and
// calls open, which registers the class if needed, creates the window, fits it to its DPI and
// tries for a GL context. From then on messages enter through procedure and handle, which store
// size, DPI and input in the members; collect_input later passes the input to ImGui. A frame is
// drawn between make_current and release_current, which must be paired so that a context displaced
// from the thread gets its place back.
constexpr UINT_PTR FRAME_TIMER_ID = 1;
constexpr UINT DPI_CHANGED_AFTER_PARENT = 0x02E3;  // WM_DPICHANGED_AFTERPARENT, Windows 10 1703+
// The largest int32_t, which a double holds exactly; a float would round it up to 2147483648, and
// the cast back would overflow.
constexpr double MAX_PIXELS = 2147483647.0;

// Going from 0 to 1 registers the class and falling back to 0 unregisters it, so every increment
// needs its matching decrement in the destructor.
int window_count = 0;  // GUI threads only; hosts keep all editors on one thread

// Looks the module up by the address of this very function, because inside a DLL a lookup without
// a name would give the host's executable. The reference count stays unchanged, so the handle must
// not be freed.
HMODULE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

// The address is written in decimal: a module loaded at 0x10000 gives "tarnwick-editor-65536". The
// result is the same for as long as the module is loaded, so the destructor can rebuild the name
// to unregister the class.
std::wstring class_name() {
    return L"tarnwick-editor-" + std::to_wstring(reinterpret_cast<std::uintptr_t>(this_module()));
}

// Rounds to the nearest pixel and clamps: 500 at scale 1.25 gives 625, while zero, negative and
// NaN products give 0. The arithmetic is done in double so that the comparison with MAX_PIXELS is
// exact.
std::int32_t scaled_dimension(float logical, float scale) {
    const double pixels = std::round(static_cast<double>(logical) * static_cast<double>(scale));
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up here and not in the cast.
    if (!(pixels > 0.0)) return 0;
    return pixels >= MAX_PIXELS ? static_cast<std::int32_t>(MAX_PIXELS) : static_cast<std::int32_t>(pixels);
}

// GetDpiForWindow exists from Windows 10 1607; before it, the system DPI.
float window_dpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up at run time because linking to it directly would stop the module from loading on a
    // system without it. The static keeps the answer, null included, so the search runs once.
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (get_dpi_for_window != nullptr) {
        const UINT dpi = get_dpi_for_window(window);
        // The function reports 0 for a window it does not accept; the device context below is then
        // asked instead.
        if (dpi != 0) return static_cast<float>(dpi);
    }
    HDC dc = GetDC(window);
    if (dc == nullptr) return BASE_DPI;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(window, dc);
    return dpi > 0 ? static_cast<float>(dpi) : BASE_DPI;
}

// Only the keys ImGui needs for navigation and for editing shortcuts are translated; typed
// characters take the separate WM_CHAR path. The letter cases work because virtual key codes for A
// to Z equal the upper-case letters, whatever the Shift state. Other keys give -1.
ImGuiKey imgui_key(WPARAM key) {
    switch (key) {
        case VK_TAB:
            return ImGuiKey_Tab;
        case VK_LEFT:
            return ImGuiKey_LeftArrow;
        case VK_RIGHT:
            return ImGuiKey_RightArrow;
        case VK_UP:
            return ImGuiKey_UpArrow;
        case VK_DOWN:
            return ImGuiKey_DownArrow;
        case VK_PRIOR:
            return ImGuiKey_PageUp;
        case VK_NEXT:
            return ImGuiKey_PageDown;
        case VK_HOME:
            return ImGuiKey_Home;
        case VK_END:
            return ImGuiKey_End;
        case VK_INSERT:
            return ImGuiKey_Insert;
        case VK_DELETE:
            return ImGuiKey_Delete;
        case VK_BACK:
            return ImGuiKey_Backspace;
        case VK_SPACE:
            return ImGuiKey_Space;
        case VK_RETURN:
            return ImGuiKey_Enter;
        case VK_ESCAPE:
            return ImGuiKey_Escape;
        case 'A':
            return ImGuiKey_A;
        case 'C':
            return ImGuiKey_C;
        case 'V':
            return ImGuiKey_V;
        case 'X':
            return ImGuiKey_X;
        case 'Y':
            return ImGuiKey_Y;
        case 'Z':
            return ImGuiKey_Z;
        default:
            return -1;
    }
}

// ImGuiMouseCursor_None would fall through to the arrow here, so both callers test for it first
// and pass a null cursor to hide the pointer.
LPCWSTR cursor_resource(ImGuiMouseCursor cursor) {
    switch (cursor) {
        case ImGuiMouseCursor_TextInput:
            return IDC_IBEAM;
        case ImGuiMouseCursor_ResizeAll:
            return IDC_SIZEALL;
        case ImGuiMouseCursor_ResizeNS:
            return IDC_SIZENS;
        case ImGuiMouseCursor_ResizeEW:
            return IDC_SIZEWE;
        case ImGuiMouseCursor_ResizeNESW:
            return IDC_SIZENESW;
        case ImGuiMouseCursor_ResizeNWSE:
            return IDC_SIZENWSE;
        case ImGuiMouseCursor_Hand:
            return IDC_HAND;
        case ImGuiMouseCursor_NotAllowed:
            return IDC_NO;
        default:
            return IDC_ARROW;
    }
}

// One editor window from open to destruction. open can stop halfway, and the destructor releases
// just what was made, going by which members are set. The object must not move while the window
// lives, since the window's user data points at it, hence the deleted copies.
class Win32Window final : public EditorWindow {
public:
    Win32Window() = default;
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool open(const WindowRequest& request, std::string& error);

    [[nodiscard]] bool has_context() const noexcept override { return context_ != nullptr; }
    bool make_current() noexcept override;
    void release_current() noexcept override;
    [[nodiscard]] bool keeps_picture() const noexcept override {
        return false;
    }  // a swap leaves the back buffer undefined
    void swap_buffers() noexcept override;
    [[nodiscard]] PixelSize size() const noexcept override { return size_; }
    // The HWND as an integer, the same form in which open receives its parent.
    [[nodiscard]] std::uintptr_t native_window() const noexcept override {
        return reinterpret_cast<std::uintptr_t>(window_);
    }
    [[nodiscard]] float dpi() const noexcept override { return dpi_; }
    void process_events() override {}  // messages come through the host's loop
    bool collect_input(ImGuiIO& io, float pixels_per_point) override { return input_.apply_to(io, pixels_per_point); }
    void set_cursor(ImGuiMouseCursor cursor) override;
    void set_clipboard_text(const char* text) override;
    [[nodiscard]] const char* clipboard_text() override;
    void start_frame_timer(EditorWindowClient& client) override;
    // There is no descriptor to poll here: messages reach the window through the thread's message
    // queue.
    [[nodiscard]] int event_fd() const noexcept override { return -1; }
    // Asked every frame: both are cheap reads of window state that send no
    // message, and a child hears nothing when an ancestor is hidden or its
    // top-level window minimised.
    [[nodiscard]] bool visible() noexcept override {
        return IsWindowVisible(window_) != FALSE && IsIconic(GetAncestor(window_, GA_ROOT)) == FALSE;
    }
    // SW_SHOWNA shows the window without activating it, so bringing the editor back does not pull
    // activation away from another window.
    void set_shown(bool shown) override { ShowWindow(window_, shown ? SW_SHOWNA : SW_HIDE); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    void create_context();
    void update_modifiers();
    void button(int index, bool down);
    void resize_for_dpi();

    bool counted_ = false;  // in window_count, which keeps the class registered
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
    // The context that was current when make_current ran, with its device context. Both are needed
    // to restore it, and release_current clears them afterwards.
    HDC previous_dc_ = nullptr;
    HGLRC previous_context_ = nullptr;
    EditorWindowClient* client_ = nullptr;
    PixelSize size_;
    float dpi_ = BASE_DPI;
    // When false, the window keeps the size it was asked for, and a DPI change only updates dpi_.
    bool follow_system_dpi_ = true;
    // The size at BASE_DPI. Each DPI change scales from this and not from size_, so rounding
    // errors do not build up over repeated changes.
    float logical_width_ = 0.0f;
    float logical_height_ = 0.0f;
    InputCollector input_;
    // True while a WM_MOUSELEAVE is on order, which also serves set_cursor as the sign that the
    // pointer is over this window.
    bool tracking_leave_ = false;
    // The first half of a UTF-16 pair, waiting for the WM_CHAR that brings the second; 0 when none
    // is pending.
    wchar_t high_surrogate_ = 0;
    ImGuiMouseCursor cursor_ = ImGuiMouseCursor_Arrow;
    // Owns the text whose pointer clipboard_text returns; that pointer holds until the next
    // successful read or the window's end.
    std::string clipboard_read_;
};

// Returns false, with `error` filled, only if there is no usable window. A missing GL context is
// no failure here: it returns true and has_context tells the caller.
bool Win32Window::open(const WindowRequest& request, std::string& error) {
    const HWND parent = reinterpret_cast<HWND>(request.parent.native);
    if (parent == nullptr || !IsWindow(parent)) {
        error = "the parent is not a window";
        return false;
    }
    const HMODULE module = this_module();
    const std::wstring name = class_name();
    if (window_count == 0) {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.style = CS_OWNDC;  // GL keeps using the device context
        window_class.lpfnWndProc = &Win32Window::procedure;
        window_class.hInstance = module;
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.lpszClassName = name.c_str();
        // A class that is already registered under this name is accepted, since the name carries
        // this module's address and so belongs to this copy.
        if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
            return false;
        }
    }
    // Counted before the window is created, so that if creation fails the destructor takes the
    // count back and unregisters the class when no other window uses it.
    ++window_count;
    counted_ = true;
    follow_system_dpi_ = request.follow_system_dpi;
    logical_width_ = request.logical_width;
    logical_height_ = request.logical_height;
    size_ = request.size;
    // Passing `this` as the last argument is what lets procedure find the object. Messages such as
    // WM_SIZE can already reach handle before this call returns, so the members above are set
    // first.
    window_ = CreateWindowExW(0, name.c_str(), L"tarnwick", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              0, 0, size_.width, size_.height, parent, nullptr, module, this);
    if (window_ == nullptr) {
        error = "cannot create the child window (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The DPI can only be asked once the window exists, so the window is created at the requested
    // size and corrected afterwards.
    dpi_ = window_dpi(window_);
    if (follow_system_dpi_ && dpi_ != BASE_DPI) resize_for_dpi();
    if (!gl_context_refused_for_test()) create_context();
    return true;
}

// Scales the logical size by the current DPI: at 144 DPI the scale is 1.5, and 400 by 300 becomes
// 600 by 450. Position, stacking order and activation stay as they are, because those belong to
// the host.
void Win32Window::resize_for_dpi() {
    const float scale = dpi_ / BASE_DPI;
    size_ = PixelSize{scaled_dimension(logical_width_, scale), scaled_dimension(logical_height_, scale)};
    SetWindowPos(window_, nullptr, 0, 0, size_.width, size_.height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Leaves context_ null if any step up to its creation fails. The bootstrap context exists only to
// reach the function that makes the 3.2 core context, and whatever context the host had current is
// put back at the end.
void Win32Window::create_context() {
    dc_ = GetDC(window_);
    if (dc_ == nullptr) return;
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(dc_, &format);
    // A window's pixel format can be set only once, so there is no second attempt with another
    // format on the same window.
    if (chosen == 0 || !SetPixelFormat(dc_, chosen, &format)) return;

    // wglCreateContextAttribsARB is only reachable through a current context.
    const HGLRC bootstrap = wglCreateContext(dc_);
    if (bootstrap == nullptr) return;
    // Remembered before the bootstrap context takes over the thread; the host may be in the middle
    // of its own GL work.
    const HDC outer_dc = wglGetCurrentDC();
    const HGLRC outer_context = wglGetCurrentContext();
    if (wglMakeCurrent(dc_, bootstrap)) {
        const auto create = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        static constexpr int ATTRIBUTES[] = {
            WGL_CONTEXT_MAJOR_VERSION_ARB,    3, WGL_CONTEXT_MINOR_VERSION_ARB, 2, WGL_CONTEXT_PROFILE_MASK_ARB,
            WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
        if (create != nullptr) context_ = create(dc_, nullptr, ATTRIBUTES);
        if (context_ != nullptr && wglMakeCurrent(dc_, context_)) {
            // A blocking swap would stall the host's GUI thread once per open editor.
            const auto swap_interval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
                reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
            if (swap_interval != nullptr) swap_interval(0);
        }
    }
    // Restored before the delete, so the bootstrap context is no longer current when it goes. If
    // the host had none, both values are null and the thread is left without a context.
    wglMakeCurrent(outer_dc, outer_context);
    wglDeleteContext(bootstrap);
}

// Releases in reverse order of creation: timer, context, device context, window and then the
// class, which cannot be unregistered while a window of it exists.
Win32Window::~Win32Window() {
    if (window_ != nullptr) {
        KillTimer(window_, FRAME_TIMER_ID);
        if (context_ != nullptr) {
            // Unbound first, so the thread is not left with a deleted context as its current one.
            if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
        // DestroyWindow sends more messages. With the user data cleared, procedure hands them to
        // DefWindowProcW and no longer enters an object that is being destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (counted_ && --window_count == 0) UnregisterClassW(class_name().c_str(), this_module());
}

// Notes what is current before binding, so that release_current can tell three cases apart:
// nothing was current, our own context was, or another one was. Returns false without a context or
// if the binding fails.
bool Win32Window::make_current() noexcept {
    if (context_ == nullptr) return false;
    previous_dc_ = wglGetCurrentDC();
    previous_context_ = wglGetCurrentContext();
    if (previous_context_ == context_) return true;
    return wglMakeCurrent(dc_, context_) == TRUE;
}

void Win32Window::release_current() noexcept {
    // Ours stays current for the next frame unless it displaced another context.
    if (context_ == nullptr || previous_context_ == nullptr || previous_context_ == context_) return;
    wglMakeCurrent(previous_dc_, previous_context_);
    previous_context_ = nullptr;
    previous_dc_ = nullptr;
}

void Win32Window::swap_buffers() noexcept {
    if (dc_ != nullptr) SwapBuffers(dc_);
}

// `client` is kept as a pointer and called from WM_TIMER, so it must outlive the window. With no
// callback given, the ticks arrive as messages in handle.
void Win32Window::start_frame_timer(EditorWindowClient& client) {
    client_ = &client;
    SetTimer(window_, FRAME_TIMER_ID, static_cast<UINT>(FRAME_INTERVAL.count()), nullptr);
}

void Win32Window::set_cursor(ImGuiMouseCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    // Windows asks for the cursor when the mouse moves, so a change under a resting pointer has to
    // be applied here. It is skipped while the pointer is elsewhere, where the cursor belongs to
    // another window.
    if (tracking_leave_)
        SetCursor(cursor == ImGuiMouseCursor_None ? nullptr : LoadCursorW(nullptr, cursor_resource(cursor)));
}

void Win32Window::set_clipboard_text(const char* text) {
    if (text == nullptr || !OpenClipboard(window_)) return;
    EmptyClipboard();
    // The length -1 makes the count include the terminating null, which CF_UNICODETEXT requires:
    // "abc" gives 4 units, or 8 bytes.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length > 0) {
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length) * sizeof(wchar_t))) {
            auto* wide = static_cast<wchar_t*>(GlobalLock(memory));
            MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, length);
            GlobalUnlock(memory);
            // On success the system owns the memory and it must not be freed here; only a refused
            // block is still ours.
            if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// Returns null if the clipboard cannot be opened, holds no text or cannot be converted. The text
// is copied into clipboard_read_ because the clipboard's own memory may not be used after
// CloseClipboard.
const char* Win32Window::clipboard_text() {
    if (!OpenClipboard(window_)) return nullptr;
    const char* result = nullptr;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(memory))) {
            const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            if (length > 0) {
                // `length` counts the terminating null, so the string holds that null as its last
                // character; callers get c_str() and stop there.
                clipboard_read_.resize(static_cast<std::size_t>(length));
                WideCharToMultiByte(CP_UTF8, 0, wide, -1, clipboard_read_.data(), length, nullptr, nullptr);
                result = clipboard_read_.c_str();
            }
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return result;
}

void Win32Window::update_modifiers() {
    // The high bit means the key is down; the low bit is the toggle state and must be masked out.
    // GetKeyState matches the message being handled, not the keyboard at this instant.
    const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    input_.modifiers(held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN));
}

void Win32Window::button(int index, bool down) {
    update_modifiers();
    input_.button(index, down);
    if (down) {
        // Keys reach an embedded window only once it holds the focus.
        SetFocus(window_);
        // Capture keeps moves and the release coming when a drag leaves the window. It is taken
        // only if no window on this thread holds it already.
        if (GetCapture() == nullptr) SetCapture(window_);
    } else if (GetCapture() == window_ && (GetKeyState(VK_LBUTTON) & 0x8000) == 0 &&
               (GetKeyState(VK_RBUTTON) & 0x8000) == 0 && (GetKeyState(VK_MBUTTON) & 0x8000) == 0) {
        // Reached only when left, right and middle are all up, so letting go of one of two held
        // buttons does not cut off the other's drag.
        ReleaseCapture();
    }
}

// Static, as Windows calls it without an object. WM_NCCREATE carries the `this` given to
// CreateWindowExW and stores it in the window; messages before that, or after the destructor
// clears it, get default handling.
LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        // Set here and not only from CreateWindowExW's result, because handle uses window_ for
        // messages that arrive during creation.
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            // Does nothing until start_frame_timer has set client_.
            if (wparam == FRAME_TIMER_ID && client_ != nullptr) client_->on_frame_timer(EditorClock::now());
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Nothing is drawn here. The pair marks the area as valid, without which Windows would
            // keep sending WM_PAINT; invalidate records that a new picture is due.
            BeginPaint(window_, &paint);
            EndPaint(window_, &paint);
            input_.invalidate();
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // every paint covers the whole window
        case WM_SIZE:
            size_ = PixelSize{LOWORD(lparam), HIWORD(lparam)};
            input_.invalidate();
            return 0;
        case WM_DPICHANGED: {
            dpi_ = static_cast<float>(HIWORD(wparam));
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // Moves to the rectangle Windows suggests; size_ follows through the WM_SIZE this
            // causes.
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case DPI_CHANGED_AFTER_PARENT:
            // A child window gets no suggested rectangle: it follows the new DPI itself.
            dpi_ = window_dpi(window_);
            if (follow_system_dpi_) resize_for_dpi();
            return 0;
        case WM_MOUSEMOVE:
            if (!tracking_leave_) {
                // The request is used up by one WM_MOUSELEAVE, so the first move after each leave
                // has to order it again.
                TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window_, 0};
                tracking_leave_ = TrackMouseEvent(&track) == TRUE;
            }
            update_modifiers();
            // The coordinates are signed: during a captured drag, 5 pixels left of the window must
            // read as -5 and not as 65531.
            input_.pointer_moved(static_cast<float>(GET_X_LPARAM(lparam)), static_cast<float>(GET_Y_LPARAM(lparam)));
            return 0;
        case WM_MOUSELEAVE:
            tracking_leave_ = false;
            // With capture the pointer still drives a drag outside the window, so it is not
            // reported as gone.
            if (GetCapture() != window_) input_.pointer_left();
            return 0;
        case WM_LBUTTONDOWN:
            button(ImGuiMouseButton_Left, true);
            return 0;
        case WM_LBUTTONUP:
            button(ImGuiMouseButton_Left, false);
            return 0;
        case WM_RBUTTONDOWN:
            button(ImGuiMouseButton_Right, true);
            return 0;
        case WM_RBUTTONUP:
            button(ImGuiMouseButton_Right, false);
            return 0;
        case WM_MBUTTONDOWN:
            button(ImGuiMouseButton_Middle, true);
            return 0;
        case WM_MBUTTONUP:
            button(ImGuiMouseButton_Middle, false);
            return 0;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            // 3 and 4 are ImGui's indices for the two extra buttons. Unlike the other button
            // messages, these ask for TRUE when handled.
            button(GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4, message == WM_XBUTTONDOWN);
            return TRUE;
        case WM_MOUSEWHEEL:
            // One notch is WHEEL_DELTA, 120: a delta of 60 from a finer wheel arrives as 0.5.
            input_.wheel(0.0f, static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA);
            return 0;
        case WM_MOUSEHWHEEL:
            // The sign is turned because Windows counts a tilt to the right as positive, while
            // ImGui scrolls left for positive values.
            input_.wheel(-static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA, 0.0f);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: {
            update_modifiers();
            input_.key(imgui_key(wparam), message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
            if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) break;  // keep the system's Alt handling
            return 0;
        }
        case WM_CHAR: {
            const auto unit = static_cast<wchar_t>(wparam);
            // Characters beyond U+FFFF arrive as two messages. For U+1F600 these are 0xD83D and
            // 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A second half with no first half
            // pending is dropped.
            if (unit >= 0xD800 && unit < 0xDC00) {
                high_surrogate_ = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                if (high_surrogate_ != 0) {
                    input_.text(0x10000u + ((static_cast<unsigned int>(high_surrogate_) - 0xD800u) << 10) +
                                (static_cast<unsigned int>(unit) - 0xDC00u));
                }
                high_surrogate_ = 0;
            } else {
                input_.text(unit);
            }
            return 0;
        }
        case WM_SETFOCUS:
            input_.focus(true);
            return 0;
        case WM_KILLFOCUS:
            input_.focus(false);
            return 0;
        case WM_SETCURSOR:
            // Only the client area is ours; for other parts the default procedure picks the
            // cursor. TRUE stops it from putting the class's arrow back.
            if (LOWORD(lparam) == HTCLIENT) {
                SetCursor(cursor_ == ImGuiMouseCursor_None ? nullptr : LoadCursorW(nullptr, cursor_resource(cursor_)));
                return TRUE;
            }
            break;
        case WM_GETDLGCODE:
            // If the host runs a dialog-style message loop, this asks for Tab, arrows, Enter and
            // Escape to be delivered here and not used for dialog navigation.
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace

// On failure the half-opened window is destroyed on return, which also takes back its class count;
// `error` then says why.
std::unique_ptr<EditorWindow> create_win32_window(const WindowRequest& request, std::string& error) {
    auto window = std::make_unique<Win32Window>();
    if (!window->open(request, error)) return nullptr;
    return window;
}
