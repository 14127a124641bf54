// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The X11 editor window (see x11_window.h). X errors are trapped around every
// call that reads our connection, where Xlib hands them to the handler: our
// requests can fail because of the host (a bad or already destroyed parent),
// and Xlib's default handler would end the host's process. Only opening and
// closing wait for the server; a frame makes no round trip of its own.
// Threading: GUI thread only.
#include "editor/platform/x11_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Puts the plug-in's editor into a host window on X11, over a display connection of its own, and
// draws it through GLX. create_x11_window calls open, which picks a framebuffer configuration,
// creates the child window with the matching visual, and then tries for a GL context. Events wait
// on the connection until process_events reads them; handle sorts them into size, visibility and
// input state, which the frame code asks for afterwards. A frame runs make_current, drawing,
// swap_buffers, release_current, and size_ against presented_size_ decides how it is bound and
// shown. Clipboard text is served to other programs from the same event loop.
constexpr int CLIPBOARD_WAIT_MS = 100;
constexpr int CLIPBOARD_POLL_MS = 10;
constexpr std::int32_t X_MAX_DIMENSION = 65535;  // window sizes are 16-bit on the wire

// Collects the X errors of one connection that arrive while it is installed;
// other connections' errors go to whatever handler was installed before. The
// handler is process-wide, hence the static pointer to the trap in force.
// Errors arrive whenever Xlib reads the connection (a reply, XPending, a
// flush), which happens only inside our calls, so a trap around each call
// that reads catches every error of ours without waiting for the server;
// failed() waits for it where a verdict is needed at once.
class ErrorTrap {
public:
    // Traps nest: each remembers the one outside it, and destruction restores both the handler and
    // that link. They must therefore end in reverse order of their start.
    explicit ErrorTrap(Display* display) : display_(display), outer_(active_) {
        active_ = this;
        previous_ = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap() {
        XSetErrorHandler(previous_);
        active_ = outer_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far.
    [[nodiscard]] bool failed() {
        // Requests are only queued when made, so without this round trip an error could still be
        // on its way when the code is read.
        XSync(display_, False);
        return error_code_ != 0;
    }
    [[nodiscard]] int error_code() const noexcept { return error_code_; }

private:
    static int handle(Display* display, XErrorEvent* event) {
        // Searches from the innermost trap outwards for one on this connection, so an error is
        // recorded by the nearest matching trap and not by those around it.
        for (ErrorTrap* trap = active_; trap != nullptr; trap = trap->outer_) {
            if (trap->display_ == display) {
                // Keeps the first error; later ones are often mere consequences, such as requests
                // on a window whose creation failed.
                if (trap->error_code_ == 0) trap->error_code_ = event->error_code;
                return 0;
            }
        }
        return active_ != nullptr && active_->previous_ != nullptr ? active_->previous_(display, event) : 0;
    }

    static inline ErrorTrap* active_ = nullptr;
    Display* display_;
    ErrorTrap* outer_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
    int error_code_ = 0;
};

// Compares whole words of a space-separated list. A plain substring search would find
// GLX_EXT_swap_control inside GLX_EXT_swap_control_tear and report an extension that is not there.
bool has_extension(std::string_view list, std::string_view name) {
    std::size_t start = 0;
    while (start < list.size()) {
        // For the last word find gives npos, which min turns into the list's end; `start` then
        // passes the end and the loop stops.
        const std::size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

// Xft.dpi from the server's resource database, or 96.
float read_xft_dpi(Display* display) {
    // This string belongs to the display and is not freed here, unlike the database built from it
    // below.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return BASE_DPI;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return BASE_DPI;
    float dpi = BASE_DPI;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        const std::string_view text(value.addr, std::strlen(value.addr));
        // from_chars does not skip leading blanks, so they are stepped over first. Text after the
        // number is ignored: " 144" and "144 dpi" both give 144.
        const auto first = text.find_first_not_of(" \t");
        float parsed = 0.0f;
        if (first != std::string_view::npos) {
            // from_chars ignores the host's locale, unlike strtof.
            const auto result = std::from_chars(text.data() + first, text.data() + text.size(), parsed);
            // Zero, negative, infinite and unreadable values leave the default, so a later
            // division or scaling never meets them.
            if (result.ec == std::errc() && std::isfinite(parsed) && parsed > 0.0f) dpi = parsed;
        }
    }
    // The value found above points into the database, so it has to be parsed before this.
    XrmDestroyDatabase(database);
    return dpi;
}

// Rounds and clamps to 1 … 65535: 500 at scale 1.5 gives 750. Zero, negative and NaN products give
// 1, because X refuses a window with a side of 0.
std::int32_t scaled_dimension(float logical, float scale) {
    const double pixels = std::round(static_cast<double>(logical) * static_cast<double>(scale));
    if (!(pixels >= 1.0)) return 1;
    return pixels >= X_MAX_DIMENSION ? X_MAX_DIMENSION : static_cast<std::int32_t>(pixels);
}

// The last clamp before a size goes into a request, as the size may also come straight from the
// caller: 0 becomes 1 and 70000 becomes 65535.
unsigned int x_dimension(std::int32_t pixels) {
    return static_cast<unsigned int>(std::clamp<std::int32_t>(pixels, 1, X_MAX_DIMENSION));
}

// Expects the keysym without Shift applied, as handle_key looks it up, which is why the lower-case
// letters suffice. Keys outside the list give -1; text input does not depend on this table.
ImGuiKey imgui_key(KeySym keysym) {
    switch (keysym) {
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return ImGuiKey_Tab;
        case XK_Left:
            return ImGuiKey_LeftArrow;
        case XK_Right:
            return ImGuiKey_RightArrow;
        case XK_Up:
            return ImGuiKey_UpArrow;
        case XK_Down:
            return ImGuiKey_DownArrow;
        case XK_Page_Up:
            return ImGuiKey_PageUp;
        case XK_Page_Down:
            return ImGuiKey_PageDown;
        case XK_Home:
            return ImGuiKey_Home;
        case XK_End:
            return ImGuiKey_End;
        case XK_Insert:
            return ImGuiKey_Insert;
        case XK_Delete:
            return ImGuiKey_Delete;
        case XK_BackSpace:
            return ImGuiKey_Backspace;
        case XK_space:
            return ImGuiKey_Space;
        case XK_Return:
            return ImGuiKey_Enter;
        case XK_Escape:
            return ImGuiKey_Escape;
        case XK_KP_Enter:
            return ImGuiKey_KeyPadEnter;
        case XK_a:
            return ImGuiKey_A;
        case XK_c:
            return ImGuiKey_C;
        case XK_v:
            return ImGuiKey_V;
        case XK_x:
            return ImGuiKey_X;
        case XK_y:
            return ImGuiKey_Y;
        case XK_z:
            return ImGuiKey_Z;
        default:
            return -1;
    }
}

// The character a keysym types: Latin-1 keysyms are their code points, and
// keysyms 0x01000000 + u stand for Unicode u. 0: none.
unsigned int keysym_codepoint(KeySym keysym) {
    // The ranges leave out 0x7f to 0x9f and everything below 0x20, so control characters never
    // count as typed text.
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<unsigned int>(keysym);
    // For example keysym 0x010020ac gives U+20AC, the euro sign.
    if ((keysym & 0xff000000UL) == 0x01000000UL) return static_cast<unsigned int>(keysym & 0x00ffffffUL);
    // Keypad digits have keysyms of their own: XK_KP_7 lies 7 above XK_KP_0 and so gives '7'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<unsigned int>('0' + (keysym - XK_KP_0));
    return 0;
}

// X button numbers: 1 left, 2 middle, 3 right, 8 back, 9 forward.
int imgui_button(unsigned int x_button) {
    switch (x_button) {
        case Button1:
            return ImGuiMouseButton_Left;
        case Button2:
            return ImGuiMouseButton_Middle;
        case Button3:
            return ImGuiMouseButton_Right;
        case 8:
            return 3;
        case 9:
            return 4;
        default:
            return -1;
    }
}

// Gives shapes of the standard cursor font. ImGuiMouseCursor_None would come out as the arrow, so
// set_cursor treats it separately.
unsigned int cursor_shape(ImGuiMouseCursor cursor) {
    switch (cursor) {
        case ImGuiMouseCursor_TextInput:
            return XC_xterm;
        case ImGuiMouseCursor_ResizeAll:
            return XC_fleur;
        case ImGuiMouseCursor_ResizeNS:
            return XC_sb_v_double_arrow;
        case ImGuiMouseCursor_ResizeEW:
            return XC_sb_h_double_arrow;
        case ImGuiMouseCursor_ResizeNESW:
            return XC_bottom_left_corner;
        case ImGuiMouseCursor_ResizeNWSE:
            return XC_bottom_right_corner;
        case ImGuiMouseCursor_Hand:
            return XC_hand2;
        case ImGuiMouseCursor_NotAllowed:
            return XC_X_cursor;
        default:
            return XC_left_ptr;
    }
}

// One editor window with its own connection to the server. Except for event_fd, members are usable
// only after open has succeeded; the destructor copes with an open that stopped at any step. Once
// window_gone_ is set, the methods that would send requests for the window return early.
class X11Window final : public EditorWindow {
public:
    X11Window() = default;
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    bool open(const WindowRequest& request, std::string& error);

    [[nodiscard]] bool has_context() const noexcept override { return context_ != nullptr; }
    bool make_current() noexcept override;
    void release_current() noexcept override;
    void swap_buffers() noexcept override;
    // The back buffer is known to hold the last picture only after a copy, since a swap leaves it
    // undefined, and only while the size is still the one it was drawn for.
    [[nodiscard]] bool keeps_picture() const noexcept override { return copied_ && size_ == presented_size_; }
    [[nodiscard]] PixelSize size() const noexcept override { return size_; }
    [[nodiscard]] std::uintptr_t native_window() const noexcept override { return window_; }
    [[nodiscard]] float dpi() const noexcept override { return dpi_; }
    void process_events() override;
    bool collect_input(ImGuiIO& io, float pixels_per_point) override;
    void set_cursor(ImGuiMouseCursor cursor) override;
    void set_clipboard_text(const char* text) override;
    [[nodiscard]] const char* clipboard_text() override;
    // There is no timer to start here, and the client is not kept.
    void start_frame_timer(EditorWindowClient&) override {}
    // The descriptor becomes readable when the server sends something, and process_events should
    // then run. Events Xlib has already queued do not show up on it.
    [[nodiscard]] int event_fd() const noexcept override { return XConnectionNumber(display_); }
    [[nodiscard]] bool visible() noexcept override;
    void set_shown(bool shown) override;

private:
    GLXFBConfig choose_fb_config(XVisualInfo*& visual) const;
    void create_context(GLXFBConfig config);
    void handle(XEvent& event);
    void handle_key(XKeyEvent& event, bool down);
    void answer_selection_request(const XSelectionRequestEvent& request);
    void update_modifiers(unsigned int state);
    void watch_ancestors();
    [[nodiscard]] bool watches(Window window) const;

    Display* display_ = nullptr;
    Window window_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    GLXWindow drawable_ = 0;                                // the GL drawable of window_
    PFNGLXCOPYSUBBUFFERMESAPROC copy_to_window_ = nullptr;  // presents without a swap; null: swap
    // Differs from size_ from a resize until the next swap, which is the signal to bind the
    // context again and to swap once instead of copying.
    PixelSize presented_size_;                              // at the last swap
    bool copied_ = false;       // the last picture was presented by copy: the back buffer still holds it
    // Set by DestroyNotify. The server has then already freed the window, so it must not be named
    // in further requests.
    bool window_gone_ = false;  // destroyed with the host's parent
    // The host's windows between ours and the root, whose map and unmap we
    // hear of on this connection only; the host's own event masks are theirs.
    std::vector<Window> ancestors_;
    bool viewable_ = false;
    // Starts true so that the first call of visible asks the server.
    bool viewable_stale_ = true;  // a map, unmap or reparent since the last query
    bool obscured_ = false;       // fully covered, as the last VisibilityNotify said
    PixelSize size_;
    float dpi_ = BASE_DPI;
    InputCollector input_;

    // The host's binding from before make_current: GLX needs display, both drawables and context
    // together to restore it.
    Display* previous_display_ = nullptr;
    GLXDrawable previous_draw_ = 0;
    GLXDrawable previous_read_ = 0;
    GLXContext previous_context_ = nullptr;
    // Optional because its life spans two calls and no single scope. It must end before any trap
    // begun earlier does.
    std::optional<ErrorTrap> frame_trap_;  // from make_current to release_current

    // Filled on first use and indexed by the ImGui cursor; 0 means not created yet.
    std::array<Cursor, ImGuiMouseCursor_COUNT> cursors_{};
    Cursor blank_cursor_ = 0;
    ImGuiMouseCursor cursor_ = ImGuiMouseCursor_Arrow;

    Atom clipboard_ = 0;
    Atom utf8_string_ = 0;
    Atom targets_ = 0;
    // The property on our window into which another program writes the clipboard text we ask for.
    Atom transfer_property_ = 0;
    // The text we offer while we own the clipboard. X stores no copy, so each paste elsewhere is
    // answered from here.
    std::string clipboard_own_;
    // The last text read from another program; clipboard_text returns a pointer into it, valid
    // until the next read.
    std::string clipboard_read_;
};

// Returns false, with `error` set, if there is no connection or the window cannot be created.
// Without a usable GL setup it still returns true, and has_context reports that.
bool X11Window::open(const WindowRequest& request, std::string& error) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        error = "cannot connect to the X server";
        return false;
    }
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    transfer_property_ = XInternAtom(display_, "TARNWICK_CLIPBOARD", False);

    XVisualInfo* visual = nullptr;
    // Chosen before the window exists, because a window's visual is fixed at creation and has to
    // match the configuration used for drawing. If this gives null, the window takes its parent's
    // visual.
    GLXFBConfig config = gl_context_refused_for_test() ? nullptr : choose_fb_config(visual);

    const Window parent = static_cast<Window>(request.parent.native);
    const Window root = XDefaultRootWindow(display_);
    size_ = PixelSize{static_cast<std::int32_t>(x_dimension(request.size.width)),
                      static_cast<std::int32_t>(x_dimension(request.size.height))};
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | StructureNotifyMask | VisibilityChangeMask | PointerMotionMask |
                            ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask;
    // Together with the colormap below this is required when the visual differs from the parent's:
    // the defaults would be inherited from the parent and the server would answer BadMatch.
    attributes.border_pixel = 0;
    unsigned long mask = CWEventMask | CWBorderPixel;
    {
        ErrorTrap trap(display_);
        if (visual != nullptr) {
            colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
            attributes.colormap = colormap_;
            mask |= CWColormap;
        }
        window_ = XCreateWindow(display_, parent, 0, 0, x_dimension(size_.width), x_dimension(size_.height), 0,
                                visual != nullptr ? visual->depth : CopyFromParent, InputOutput,
                                visual != nullptr ? visual->visual : nullptr, mask, &attributes);
        // XCreateWindow returns an id even when the server will refuse it, for instance because
        // the parent does not exist, so the verdict has to be waited for.
        if (trap.failed()) {
            XFree(visual);
            // The id names no window, and the destructor must not try to destroy it. The colormap
            // is still freed there.
            window_ = 0;
            error = "cannot create a child window of parent window " + std::to_string(parent) + " (X error " +
                    std::to_string(trap.error_code()) + ")";
            return false;
        }
    }
    // The visual description is needed only for creating the window; the configuration is a
    // separate handle and stays usable.
    XFree(visual);
    XStoreName(display_, window_, EDITOR_TITLE);

    dpi_ = read_xft_dpi(display_);
    // At 144 DPI the scale is 1.5, so a logical 400 by 300 becomes 600 by 450. The caller's pixel
    // size is kept if it does not want to follow the system or the DPI is the base value.
    if (request.follow_system_dpi && dpi_ != BASE_DPI) {
        const float scale = dpi_ / BASE_DPI;
        size_ =
            PixelSize{scaled_dimension(request.logical_width, scale), scaled_dimension(request.logical_height, scale)};
        XResizeWindow(display_, window_, x_dimension(size_.width), x_dimension(size_.height));
    }
    XMapWindow(display_, window_);
    // Comes after the window exists, since the walk starts from it. Without it, a host hiding one
    // of its own windows around ours would go unnoticed.
    watch_ancestors();
    if (config != nullptr) create_context(config);
    {
        ErrorTrap trap(display_);
        // Reads the answers to whatever was sent last, so late errors from opening arrive while a
        // trap for this connection is in force.
        XSync(display_, False);
    }
    return true;
}

// Returns the first configuration that has an X visual and stores that visual, which the caller
// must XFree. Returns null, with `visual` null as well, if nothing fits.
GLXFBConfig X11Window::choose_fb_config(XVisualInfo*& visual) const {
    const int screen = XDefaultScreen(display_);
    int major = 0;
    int minor = 0;
    // Framebuffer configurations came with GLX 1.3, so version 1.2 is refused while 1.3, 1.4 and
    // 2.0 pass.
    if (!glXQueryVersion(display_, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return nullptr;
    static constexpr int ATTRIBUTES[] = {GLX_X_RENDERABLE,
                                         True,
                                         GLX_DRAWABLE_TYPE,
                                         GLX_WINDOW_BIT,
                                         GLX_RENDER_TYPE,
                                         GLX_RGBA_BIT,
                                         GLX_X_VISUAL_TYPE,
                                         GLX_TRUE_COLOR,
                                         GLX_RED_SIZE,
                                         8,
                                         GLX_GREEN_SIZE,
                                         8,
                                         GLX_BLUE_SIZE,
                                         8,
                                         GLX_ALPHA_SIZE,
                                         8,
                                         GLX_DEPTH_SIZE,
                                         24,
                                         GLX_STENCIL_SIZE,
                                         8,
                                         GLX_DOUBLEBUFFER,
                                         True,
                                         None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display_, screen, ATTRIBUTES, &count);
    if (configs == nullptr) return nullptr;
    GLXFBConfig chosen = nullptr;
    for (int i = 0; i < count && chosen == nullptr; ++i) {
        visual = glXGetVisualFromFBConfig(display_, configs[i]);
        if (visual != nullptr) chosen = configs[i];
    }
    // Frees only the list; the chosen handle stays valid without it.
    XFree(configs);
    return chosen;
}

// Sets context_ and drawable_ together or neither, so has_context never reports half a setup. It
// then makes the context current once, as the renderer name and the swap interval can only be
// handled that way, and releases it again.
void X11Window::create_context(GLXFBConfig config) {
    const char* extensions = glXQueryExtensionsString(display_, XDefaultScreen(display_));
    if (extensions == nullptr || !has_extension(extensions, "GLX_ARB_create_context") ||
        !has_extension(extensions, "GLX_ARB_create_context_profile")) {
        return;
    }
    const auto create_context_attribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create_context_attribs == nullptr) return;
    static constexpr int ATTRIBUTES[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_PROFILE_MASK_ARB,
        GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    ErrorTrap trap(display_);
    GLXContext context = create_context_attribs(display_, config, nullptr, True, ATTRIBUTES);
    // Drawing through a GLX window, not the bare X window, lets libGL know
    // the drawable's driver without asking the server at every swap.
    const GLXWindow drawable = context != nullptr ? glXCreateWindow(display_, config, window_, nullptr) : 0;
    // A refused version or profile is reported as an X error as well as by a null result, so both
    // are checked before anything is stored.
    if (trap.failed() || drawable == 0) {
        if (drawable != 0) glXDestroyWindow(display_, drawable);
        if (context != nullptr) glXDestroyContext(display_, context);
        return;
    }
    context_ = context;
    drawable_ = drawable;
    // Binding also starts the frame trap inside the local one; release_current below ends it
    // first, which keeps the nesting in order.
    if (context_ == nullptr || !make_current()) return;
    // Mesa's software driver asks the server for the window's size after
    // every swap, a second round trip per frame beside the one its picture
    // transfer takes; copying the back buffer to the window asks nothing. A
    // new size still goes through a swap (and a re-bind), so the driver
    // learns it before the next picture.
    const auto* renderer_name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view renderer(renderer_name != nullptr ? renderer_name : "");
    if (has_extension(extensions, "GLX_MESA_copy_sub_buffer") &&
        (renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe"))) {
        // Stays null for other drivers, and swap_buffers then always swaps.
        copy_to_window_ = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }
    // A blocking swap would stall the host's GUI thread once per open editor.
    if (has_extension(extensions, "GLX_EXT_swap_control")) {
        const auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        // This variant names the drawable, while the MESA one below acts on the current context;
        // that is why the context is still bound here.
        if (swap_interval != nullptr) swap_interval(display_, drawable_, 0);
    } else if (has_extension(extensions, "GLX_MESA_swap_control")) {
        const auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swap_interval != nullptr) swap_interval(0);
    }
    // Gives the thread back to a context that was current before, so opening an editor does not
    // disturb the host's own drawing.
    release_current();
}

X11Window::~X11Window() {
    // Without a connection open got no further, and there is nothing to release.
    if (display_ == nullptr) return;
    {
        ErrorTrap trap(display_);
        if (context_ != nullptr) {
            // GLX delays the destruction of a context that is still current, so ours is unbound
            // first.
            if (glXGetCurrentContext() == context_) glXMakeContextCurrent(display_, None, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (drawable_ != 0) glXDestroyWindow(display_, drawable_);
        for (const Cursor cursor : cursors_) {
            if (cursor != 0) XFreeCursor(display_, cursor);
        }
        if (blank_cursor_ != 0) XFreeCursor(display_, blank_cursor_);
        // If the host's parent took our window with it, the id is already invalid.
        if (window_ != 0 && !window_gone_) XDestroyWindow(display_, window_);
        if (colormap_ != 0) XFreeColormap(display_, colormap_);
        // Closing reads every answer still due: its errors must meet the trap.
        XSync(display_, False);
    }
    XCloseDisplay(display_);
}

// On true the caller must draw and then call release_current, which ends the trap and restores the
// host's context. On false nothing is left to undo.
bool X11Window::make_current() noexcept {
    if (context_ == nullptr || window_gone_) return false;
    // Our requests' errors are read during the drawing too (the driver asks
    // the server about the window), so the trap lasts until release_current.
    frame_trap_.emplace(display_);
    const GLXContext current = glXGetCurrentContext();
    // The usual case: our context stayed bound since the last frame and the size is unchanged, so
    // no GLX call is needed.
    if (current == context_ && size_ == presented_size_) return true;
    if (current == context_) glXMakeContextCurrent(display_, None, None, nullptr);  // the driver re-reads the size
    // Stays null if our own context was the current one, so release_current does not mistake it
    // for the host's.
    previous_context_ = current != context_ ? current : nullptr;
    previous_display_ = glXGetCurrentDisplay();
    previous_draw_ = glXGetCurrentDrawable();
    previous_read_ = glXGetCurrentReadDrawable();
    if (glXMakeContextCurrent(display_, drawable_, drawable_, context_) != True) {
        previous_context_ = nullptr;
        // The caller will not call release_current after a failure, so the trap has to end here.
        frame_trap_.reset();
        return false;
    }
    return true;
}

void X11Window::release_current() noexcept {
    // Our context stays current for the next frame unless it displaced
    // another one, which gets its place back.
    if (previous_context_ != nullptr && previous_display_ != nullptr) {
        glXMakeContextCurrent(previous_display_, previous_draw_, previous_read_, previous_context_);
    }
    previous_context_ = nullptr;
    // Comes after the host's context is back, so errors read while switching are still caught.
    frame_trap_.reset();
}

void X11Window::swap_buffers() noexcept {
    if (context_ == nullptr || window_gone_) return;
    // Copying is allowed only at the size of the last swap. After a resize from 800 by 600 to 900
    // by 600, the first frame swaps and records the new size, and the frames after it copy again.
    copied_ = copy_to_window_ != nullptr && size_ == presented_size_;
    if (copied_) {
        copy_to_window_(display_, drawable_, 0, 0, size_.width, size_.height);
    } else {
        glXSwapBuffers(display_, drawable_);
        presented_size_ = size_;
    }
}

// Handles everything that has arrived and returns without waiting for more. The trap covers the
// whole loop, because XPending may deliver errors from requests made much earlier.
void X11Window::process_events() {
    ErrorTrap trap(display_);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

bool X11Window::collect_input(ImGuiIO& io, float pixels_per_point) { return input_.apply_to(io, pixels_per_point); }

// Walks from our window up to, but not including, the root and listens to each window on the way.
// Runs on opening and again after each reparenting, since hosts may move the plug-in's parent into
// another frame.
void X11Window::watch_ancestors() {
    std::vector<Window> chain;
    ErrorTrap trap(display_);
    for (Window current = window_;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A failed query, for example because a window has just vanished, ends the walk; the
        // ancestors found so far are still watched.
        if (XQueryTree(display_, current, &root, &parent, &children, &count) == 0) break;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) break;
        chain.push_back(parent);
        current = parent;
    }
    // Selections are per connection: this adds ours beside the host's and
    // takes nothing from it.
    for (const Window old : ancestors_) {
        // Windows that are no longer above ours would otherwise keep sending events that say
        // nothing about our visibility.
        if (std::find(chain.begin(), chain.end(), old) == chain.end()) XSelectInput(display_, old, NoEventMask);
    }
    for (const Window ancestor : chain) XSelectInput(display_, ancestor, StructureNotifyMask);
    ancestors_ = std::move(chain);
    // A new chain may contain an unmapped window, so the cached answer no longer counts.
    viewable_stale_ = true;
}

bool X11Window::watches(Window window) const {
    return window == window_ || std::find(ancestors_.begin(), ancestors_.end(), window) != ancestors_.end();
}

// Combines a cached server query with the last visibility event. The window must be mapped along
// with all its ancestors, and it must not be fully covered; a partly covered window still counts
// as visible.
bool X11Window::visible() noexcept {
    if (window_gone_) return false;
    if (viewable_stale_) {
        // One round trip per change: the server folds every ancestor into IsViewable.
        ErrorTrap trap(display_);
        XWindowAttributes attributes{};
        viewable_ = XGetWindowAttributes(display_, window_, &attributes) != 0 && attributes.map_state == IsViewable;
        viewable_stale_ = false;
    }
    return viewable_ && !obscured_;
}

void X11Window::set_shown(bool shown) {
    if (window_gone_) return;
    ErrorTrap trap(display_);
    if (shown) {
        XMapWindow(display_, window_);
    } else {
        XUnmapWindow(display_, window_);
    }
    // Sends the request now, as there may be no later call soon that would empty Xlib's output
    // buffer.
    XFlush(display_);
    // Marked here without waiting for the MapNotify or UnmapNotify, so the next call of visible
    // already asks again.
    viewable_stale_ = true;
}

void X11Window::update_modifiers(unsigned int state) {
    input_.modifiers((state & ControlMask) != 0, (state & ShiftMask) != 0, (state & Mod1Mask) != 0,
                     (state & Mod4Mask) != 0);
}

void X11Window::handle(XEvent& event) {
    switch (event.type) {
        case Expose:
            // One uncovering can bring several Expose events; `count` says how many follow, so a
            // redraw is asked for only at the last.
            if (event.xexpose.count == 0) input_.invalidate();
            break;
        case ConfigureNotify:
            // Ancestors are watched with the same event mask and report their own sizes too;
            // taking one of those would give the editor the host's size.
            if (event.xconfigure.window == window_) {
                size_ = PixelSize{event.xconfigure.width, event.xconfigure.height};
                input_.invalidate();
            }
            break;
        case DestroyNotify:
            // An ancestor's end is reported as well, but only the event for our own window means
            // that our id is invalid.
            if (event.xdestroywindow.window == window_) window_gone_ = true;
            break;
        case MapNotify:
        case UnmapNotify:
            // Not limited to our window, because an ancestor being mapped or unmapped changes our
            // visibility just as much.
            viewable_stale_ = true;
            break;
        case ReparentNotify:
            // Our window or an ancestor moved: the chain to the root is another one.
            if (watches(event.xreparent.window) && !window_gone_) watch_ancestors();
            break;
        case VisibilityNotify:
            if (event.xvisibility.window == window_) obscured_ = event.xvisibility.state == VisibilityFullyObscured;
            break;
        case MotionNotify:
            update_modifiers(event.xmotion.state);
            input_.pointer_moved(static_cast<float>(event.xmotion.x), static_cast<float>(event.xmotion.y));
            break;
        case EnterNotify:
            // Gives the position as soon as the pointer enters, before it makes its first move
            // inside.
            input_.pointer_moved(static_cast<float>(event.xcrossing.x), static_cast<float>(event.xcrossing.y));
            break;
        case LeaveNotify:
            // While a button is held the pointer is grabbed and motion keeps coming.
            if ((event.xcrossing.state & (Button1Mask | Button2Mask | Button3Mask)) == 0) input_.pointer_left();
            break;
        case ButtonPress:
        case ButtonRelease: {
            const bool down = event.type == ButtonPress;
            update_modifiers(event.xbutton.state);
            // The press carries its own position, so a click counts where it happened even if no
            // motion event came before it.
            input_.pointer_moved(static_cast<float>(event.xbutton.x), static_cast<float>(event.xbutton.y));
            switch (event.xbutton.button) {
                case Button4:
                    // X reports each wheel step as a press and a release; counting only the press
                    // keeps one step from scrolling twice.
                    if (down) input_.wheel(0.0f, 1.0f);
                    break;
                case Button5:
                    if (down) input_.wheel(0.0f, -1.0f);
                    break;
                case 6:
                    // Buttons 6 and 7 are steps to the left and right, and ImGui takes positive
                    // values as left.
                    if (down) input_.wheel(1.0f, 0.0f);
                    break;
                case 7:
                    if (down) input_.wheel(-1.0f, 0.0f);
                    break;
                default:
                    input_.button(imgui_button(event.xbutton.button), down);
                    break;
            }
            // Keys reach an embedded window only once it holds the focus.
            if (down && !window_gone_) XSetInputFocus(display_, window_, RevertToParent, event.xbutton.time);
            break;
        }
        case KeyPress:
            handle_key(event.xkey, true);
            break;
        case KeyRelease:
            handle_key(event.xkey, false);
            break;
        case FocusIn:
        case FocusOut:
            // Focus events in the grab modes come from a passing keyboard grab, such as a window
            // manager's shortcut, and are skipped so that they do not look like a lost focus.
            if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
                input_.focus(event.type == FocusIn);
            }
            break;
        case SelectionRequest:
            answer_selection_request(event.xselectionrequest);
            break;
        case SelectionClear:
            // Another program has taken the clipboard, so the text will not be asked of us again.
            if (event.xselectionclear.selection == clipboard_) clipboard_own_.clear();
            break;
        default:
            break;
    }
}

// Sends the key and the character separately. The key is looked up at index 0, without Shift, so
// Shift+A is still ImGuiKey_A, while the character comes from the full lookup and is 'A'.
void X11Window::handle_key(XKeyEvent& event, bool down) {
    update_modifiers(event.state);
    input_.key(imgui_key(XLookupKeysym(&event, 0)), down);
    // Releases type nothing, and with Ctrl or Super held the key is a shortcut: Ctrl+V must not
    // also type a "v".
    if (!down || (event.state & (ControlMask | Mod4Mask)) != 0) return;
    std::array<char, 32> buffer{};
    KeySym typed = NoSymbol;
    // Only the keysym is used; the bytes in the buffer are ignored, since keysym_codepoint yields
    // a code point directly.
    XLookupString(&event, buffer.data(), static_cast<int>(buffer.size()), &typed, nullptr);
    if (const unsigned int codepoint = keysym_codepoint(typed); codepoint != 0) input_.text(codepoint);
}

void X11Window::set_cursor(ImGuiMouseCursor cursor) {
    // Called with the same cursor again it costs nothing, so it can run every frame.
    if (cursor == cursor_ || window_gone_) return;
    cursor_ = cursor;
    ErrorTrap trap(display_);
    Cursor shape = 0;
    if (cursor == ImGuiMouseCursor_None) {
        // X has no cursor for "hidden", so one is made from an 8 by 8 bitmap whose mask has no bit
        // set and therefore shows no pixel. It is made once and kept.
        if (blank_cursor_ == 0) {
            static constexpr char EMPTY[8] = {};
            const Pixmap pixmap = XCreateBitmapFromData(display_, window_, EMPTY, 8, 8);
            XColor black{};
            blank_cursor_ = XCreatePixmapCursor(display_, pixmap, pixmap, &black, &black, 0, 0);
            XFreePixmap(display_, pixmap);
        }
        shape = blank_cursor_;
    } else {
        // Keeps an unexpected cursor value inside the array.
        const auto index = static_cast<std::size_t>(std::clamp(cursor, 0, ImGuiMouseCursor_COUNT - 1));
        if (cursors_[index] == 0) cursors_[index] = XCreateFontCursor(display_, cursor_shape(cursor));
        shape = cursors_[index];
    }
    XDefineCursor(display_, window_, shape);
    XFlush(display_);
}

// Only claims ownership; the text itself moves when another program asks, through
// answer_selection_request. It is therefore offered only while this window lives and events are
// processed. Null is treated as empty text.
void X11Window::set_clipboard_text(const char* text) {
    if (window_gone_) return;
    ErrorTrap trap(display_);
    clipboard_own_ = text != nullptr ? text : "";
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    XFlush(display_);
}

const char* X11Window::clipboard_text() {
    ErrorTrap trap(display_);
    const Window owner = XGetSelectionOwner(display_, clipboard_);
    // Asking ourselves would not work: the request would wait in our own event queue while we wait
    // here for its answer.
    if (owner == window_) return clipboard_own_.c_str();
    if (owner == None || window_gone_) return nullptr;
    // Removes what an earlier transfer may have left, so old text cannot be taken for the new
    // answer.
    XDeleteProperty(display_, window_, transfer_property_);
    XConvertSelection(display_, clipboard_, utf8_string_, transfer_property_, window_, CurrentTime);
    XFlush(display_);
    // The toolkit asks synchronously; wait briefly for the owner's answer and
    // leave every other event queued.
    XEvent event;
    bool answered = false;
    // Steps from 0 to 100 by 10, so at most 11 rounds of up to 10 ms each: an owner that does not
    // answer holds up the GUI thread for about a tenth of a second.
    for (int waited = 0; waited <= CLIPBOARD_WAIT_MS && !answered; waited += CLIPBOARD_POLL_MS) {
        if (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event)) {
            answered = true;
            break;
        }
        pollfd fd{XConnectionNumber(display_), POLLIN, 0};
        // Wakes early when something arrives on the connection, so a quick owner costs less than a
        // full step.
        poll(&fd, 1, CLIPBOARD_POLL_MS);
    }
    // An owner that cannot deliver UTF-8 answers with no property, which is a refusal and not an
    // empty text.
    if (!answered || event.xselection.property == None) return nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts units of four bytes, so 1 << 20 reads up to 4 MiB. True asks the server to
    // delete the property once it has been read to its end.
    if (XGetWindowProperty(display_, window_, transfer_property_, 0, 1L << 20, True, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) != Success) {
        return nullptr;
    }
    if (data == nullptr) return nullptr;
    // Anything else is not text to us, including the INCR type with which an owner announces a
    // transfer in pieces; the result is then null.
    const bool text = format == 8 && (type == utf8_string_ || type == XA_STRING);
    clipboard_read_.assign(reinterpret_cast<const char*>(data), text ? count : 0);
    XFree(data);
    return text ? clipboard_read_.c_str() : nullptr;
}

// Called when another program pastes while we own the clipboard. The data goes into a property on
// the requestor's window first and the notice follows, so it is there when the requestor looks.
void X11Window::answer_selection_request(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None tells the requestor that it was refused; it is replaced only where a property has been
    // written. A reply goes out either way, so the requestor is not left waiting.
    reply.property = None;
    // Older clients may leave the property out, and by convention the target's name then serves as
    // the property.
    const Atom property = request.property != None ? request.property : request.target;
    // The requestor's window belongs to another program and may vanish at any time, which would
    // make these requests fail.
    ErrorTrap trap(display_);
    if (request.selection == clipboard_ && request.owner == window_) {
        if (request.target == targets_) {
            // The list of formats a requestor can choose from; each entry needs a branch here that
            // delivers it. Xlib takes 32-bit format data as an array of longs, which is what Atom
            // is.
            const std::array<Atom, 3> offered{targets_, utf8_string_, XA_STRING};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
            reply.property = property;
        } else if (request.target == utf8_string_ || request.target == XA_STRING) {
            XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(clipboard_own_.data()),
                            static_cast<int>(clipboard_own_.size()));
            reply.property = property;
        }
    }
    XEvent event{};
    event.xselection = reply;
    XSendEvent(display_, request.requestor, False, NoEventMask, &event);
}

}  // namespace

// If open fails, the unfinished window is destroyed on return, which also closes its connection;
// `error` holds the reason.
std::unique_ptr<EditorWindow> create_x11_window(const WindowRequest& request, std::string& error) {
    auto window = std::make_unique<X11Window>();
    if (!window->open(request, error)) return nullptr;
    return window;
}
