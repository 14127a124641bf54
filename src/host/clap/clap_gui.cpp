// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// clap.gui, clap.timer-support and clap.posix-fd-support: the editor window
// embedded in the host's window, one frame per host timer tick.
#include "host/clap/clap_gui.h"

#include "host/clap/clap_plugin.h"

#include <cmath>
#include <cstring>

namespace {

#if defined(_WIN32)
// Connects the host's window calls to one ClapGui per instance: the callbacks check pointers and
// forward, and ClapGui keeps the state. The expected order is init, create, set_parent, which
// opens the window, and finally destroy; show and hide may come before the window exists. On X11,
// set_parent also registers a timer and a file descriptor with the host, whose callbacks return
// through on_timer and on_fd. On Windows neither is registered, so those two do nothing there.
// close_window undoes whatever set_parent managed to set up.
constexpr const char* NATIVE_API = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* NATIVE_API = CLAP_WINDOW_API_X11;
#endif

// 15 ms between ticks asks for about 1000 / 15 = 66 frames a second; the host decides how closely
// it keeps to that.
constexpr std::uint32_t FRAME_PERIOD_MS = 15;

ClapGui* gui_of(const clap_plugin* plugin) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self ? &self->gui() : nullptr;
}

// The cast is unchecked, so the ID must belong to the Extension type named by the caller. Null
// means the host lacks the extension, and callers test both the table and the function pointer
// before using it.
template <typename Extension>
const Extension* host_extension(const clap_host* host, const char* id) {
    if (!host || !host->get_extension) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

// ---- clap.gui ------------------------------------------------------------

// [main-thread]
bool CLAP_ABI gui_is_api_supported(const clap_plugin* plugin, const char* api, bool is_floating) {
    const ClapGui* gui = gui_of(plugin);
    return gui && api && gui->is_api_supported(api, is_floating);
}

// [main-thread]
bool CLAP_ABI gui_get_preferred_api(const clap_plugin* plugin, const char** api, bool* is_floating) {
    const ClapGui* gui = gui_of(plugin);
    return gui && api && is_floating && gui->preferred_api(api, is_floating);
}

// [main-thread]
bool CLAP_ABI gui_create(const clap_plugin* plugin, const char* api, bool is_floating) {
    ClapGui* gui = gui_of(plugin);
    return gui && api && gui->create(api, is_floating);
}

// [main-thread]
void CLAP_ABI gui_destroy(const clap_plugin* plugin) {
    if (ClapGui* gui = gui_of(plugin)) gui->destroy();
}

// [main-thread]
bool CLAP_ABI gui_set_scale(const clap_plugin* plugin, double scale) {
    ClapGui* gui = gui_of(plugin);
    return gui && gui->set_scale(scale);
}

// [main-thread]
bool CLAP_ABI gui_get_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
    const ClapGui* gui = gui_of(plugin);
    return gui && width && height && gui->size(*width, *height);
}

// [main-thread] Fixed size: no resizing, no hints, a proposal stays as proposed.
bool CLAP_ABI gui_can_resize(const clap_plugin*) { return false; }
bool CLAP_ABI gui_get_resize_hints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
bool CLAP_ABI gui_adjust_size(const clap_plugin* plugin, uint32_t* width, uint32_t* height) {
    return gui_of(plugin) && width && height;
}
bool CLAP_ABI gui_set_size(const clap_plugin*, uint32_t, uint32_t) { return false; }

// [main-thread]
bool CLAP_ABI gui_set_parent(const clap_plugin* plugin, const clap_window* window) {
    ClapGui* gui = gui_of(plugin);
    return gui && window && window->api && gui->set_parent(*window);
}

// [main-thread] Floating windows are not offered.
bool CLAP_ABI gui_set_transient(const clap_plugin*, const clap_window*) { return false; }
void CLAP_ABI gui_suggest_title(const clap_plugin*, const char*) {}

// [main-thread] Our own window, mapped or unmapped inside the parent: hidden,
// it paints nothing whatever the host does with the parent.
bool CLAP_ABI gui_show(const clap_plugin* plugin) {
    ClapGui* gui = gui_of(plugin);
    if (gui) gui->show(true);
    return gui != nullptr;
}
bool CLAP_ABI gui_hide(const clap_plugin* plugin) {
    ClapGui* gui = gui_of(plugin);
    if (gui) gui->show(false);
    return gui != nullptr;
}

// ---- clap.timer-support / clap.posix-fd-support ---------------------------

// [main-thread]
void CLAP_ABI timer_on_timer(const clap_plugin* plugin, clap_id timer_id) {
    if (ClapGui* gui = gui_of(plugin)) gui->on_timer(timer_id);
}

// [main-thread]
void CLAP_ABI fd_on_fd(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t /*flags*/) {
    if (ClapGui* gui = gui_of(plugin)) gui->on_fd(fd);
}

}  // namespace

const clap_plugin_gui CLAP_GUI_EXTENSION{
    gui_is_api_supported, gui_get_preferred_api, gui_create,           gui_destroy,     gui_set_scale,
    gui_get_size,         gui_can_resize,        gui_get_resize_hints, gui_adjust_size, gui_set_size,
    gui_set_parent,       gui_set_transient,     gui_suggest_title,    gui_show,        gui_hide};
const clap_plugin_timer_support CLAP_TIMER_SUPPORT_EXTENSION{timer_on_timer};
const clap_plugin_posix_fd_support CLAP_POSIX_FD_SUPPORT_EXTENSION{fd_on_fd};

// Only stores the host pointer; extension lookups wait for init(), since CLAP does not let a
// plug-in query the host before its own init is called.
ClapGui::ClapGui(const clap_host* host, std::shared_ptr<ClipperEditor> editor, GestureSink& sink)
    : host_(host), editor_(std::move(editor)), gestures_(sink) {}

// Covers a host that destroys the plug-in without destroying its GUI first. The host pointer must
// still be valid here, as unregistering calls back into it.
ClapGui::~ClapGui() { destroy(); }

void ClapGui::init() {
    host_gui_ = host_extension<clap_host_gui>(host_, CLAP_EXT_GUI);
    host_timer_ = host_extension<clap_host_timer_support>(host_, CLAP_EXT_TIMER_SUPPORT);
    host_fd_ = host_extension<clap_host_posix_fd_support>(host_, CLAP_EXT_POSIX_FD_SUPPORT);
}

// Needs a non-null api for strcmp; the callbacks above check that before calling.
bool ClapGui::is_api_supported(const char* api, bool is_floating) const noexcept {
    return !is_floating && std::strcmp(api, NATIVE_API) == 0;
}

bool ClapGui::preferred_api(const char** api, bool* is_floating) const noexcept {
    *api = NATIVE_API;
    *is_floating = false;
    return true;
}

bool ClapGui::create(const char* api, bool is_floating) {
    // A second create is refused until destroy() clears the flag.
    if (created_ || !is_api_supported(api, is_floating)) return false;
    created_ = true;
    return true;
}

void ClapGui::destroy() {
    close_window();
    created_ = false;
    // Back to visible, so a hide from this session does not carry over to the next create.
    shown_ = true;
}

bool ClapGui::set_scale(double scale) noexcept {
    // NaN and infinities are turned away before the value is narrowed to float.
    return std::isfinite(scale) && editor_->set_scale_factor(static_cast<float>(scale));
}

bool ClapGui::size(std::uint32_t& width, std::uint32_t& height) const noexcept {
    // An open window reports its own size. Before that, the size is worked out from the editor's
    // size and the host's scale factor, or 1.0 if none has been set, so the host can ask ahead of
    // set_parent.
    const PixelSize pixels = window_ ? window_.window_size()
                                     : window_pixel_size(editor_->editor_size(),
                                                         editor_->editor_state()->host_scale_factor().value_or(1.0f));
    width = static_cast<std::uint32_t>(pixels.width);
    height = static_cast<std::uint32_t>(pixels.height);
    return true;
}

bool ClapGui::set_parent(const clap_window& window) {
    // Needs a prior create and allows one window at a time. The API name is compared before a
    // handle is read, because it tells which member of clap_window is filled in.
    if (!created_ || window_ || std::strcmp(window.api, NATIVE_API) != 0) return false;
#if defined(_WIN32)
    const ParentWindow parent{reinterpret_cast<std::uintptr_t>(window.win32)};
#else
    const ParentWindow parent{static_cast<std::uintptr_t>(window.x11)};
#endif
    window_ = editor_->open_editor(parent, gestures_);
    // Nothing has been registered with the host yet, so a failed open needs no undoing and
    // set_parent may be tried again.
    if (!window_) return false;
    if (!shown_) window_.set_shown(false);  // hidden before it had a parent
#if !defined(_WIN32)
    // X11 windows have no timer of their own: the host's event loop drives them.
    clap_id id = CLAP_INVALID_ID;
    // The ID is kept only when the host accepts. If it refuses, timer_ stays empty and the window
    // still opens, but on_timer has nothing to match.
    if (host_timer_ && host_timer_->register_timer && host_timer_->register_timer(host_, FRAME_PERIOD_MS, &id))
        timer_ = id;
    // A negative descriptor means there is nothing to watch. watched_fd_ likewise changes only
    // after a successful registration, so close_window never unregisters one the host did not
    // take.
    const int fd = window_.event_fd();
    if (fd >= 0 && host_fd_ && host_fd_->register_fd && host_fd_->register_fd(host_, fd, CLAP_POSIX_FD_READ))
        watched_fd_ = fd;
#endif
    return true;
}

void ClapGui::show(bool shown) {
    shown_ = shown;
    if (window_) window_.set_shown(shown);
}

void ClapGui::on_timer(clap_id timer_id) {
    // Ticks count only for the current window's timer; one that arrives after closing, or with
    // another ID, is dropped.
    if (window_ && timer_ && *timer_ == timer_id) window_.tick(EditorClock::now());
}

void ClapGui::on_fd(int fd) {
    if (window_ && fd == watched_fd_) window_.on_fd_ready();
}

void ClapGui::request_resize() const {
    // Reached from a queued main-thread task, so the window may have closed since the request was
    // made.
    if (!window_ || !host_gui_ || !host_gui_->request_resize) return;
    // Uses the open window's own pixel ratio, not the stored host scale factor that size() falls
    // back on.
    const PixelSize pixels = window_pixel_size(editor_->editor_size(), window_.pixels_per_point());
    host_gui_->request_resize(host_, static_cast<std::uint32_t>(pixels.width),
                              static_cast<std::uint32_t>(pixels.height));
}

// Both registrations end before the window is let go, because the host would otherwise go on
// polling a descriptor whose window is gone. Resetting timer_ and watched_fd_ makes a repeated
// call skip the host. Gestures come last: one still open, such as an unfinished drag, is ended
// once the window can no longer begin another.
void ClapGui::close_window() {
    if (timer_ && host_timer_ && host_timer_->unregister_timer) host_timer_->unregister_timer(host_, *timer_);
    timer_.reset();
    if (watched_fd_ >= 0 && host_fd_ && host_fd_->unregister_fd) host_fd_->unregister_fd(host_, watched_fd_);
    watched_fd_ = -1;
    window_ = EditorWindowHandle();
    gestures_.end_open_gestures();
}
