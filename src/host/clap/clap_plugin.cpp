// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The clap_plugin table and the instance's lifecycle: init, activation,
// processing switches, extension lookup and main-thread callbacks.
#include "host/clap/clap_plugin.h"

#include "editor/clipper_editor.h"
#include "host/clap/clap_extensions.h"
#include "host/clap/clap_gui.h"
#include "log/logging.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// [main-thread]
bool CLAP_ABI plugin_init(const clap_plugin* plugin) {
    // The callbacks in this table share one pattern: from() recovers the instance, and a null
    // plugin gives a failure value or no action.
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self && self->init();
}

// [main-thread]
void CLAP_ABI plugin_destroy(const clap_plugin* plugin) { delete ClapPlugin::from(plugin); }

// [main-thread & !active]
bool CLAP_ABI plugin_activate(const clap_plugin* plugin, double sample_rate, uint32_t min_frames, uint32_t max_frames) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self && self->activate(sample_rate, min_frames, max_frames);
}

// [main-thread & active]
void CLAP_ABI plugin_deactivate(const clap_plugin* plugin) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->deactivate();
}

// [audio-thread & active & !processing]
bool CLAP_ABI plugin_start_processing(const clap_plugin* plugin) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    return self && self->start_processing();
}

// [audio-thread & active & processing]
void CLAP_ABI plugin_stop_processing(const clap_plugin* plugin) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->stop_processing();
}

// [audio-thread & active]
void CLAP_ABI plugin_reset(const clap_plugin* plugin) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->reset();
}

// [audio-thread & active & processing]
clap_process_status CLAP_ABI plugin_process(const clap_plugin* plugin, const clap_process* process) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    if (!self || !process) return CLAP_PROCESS_ERROR;
    return self->process(*process);
}

// [thread-safe]
const void* CLAP_ABI plugin_get_extension(const clap_plugin* plugin, const char* id) {
    ClapPlugin* self = ClapPlugin::from(plugin);
    // Reads as (self && id) ? ... : nullptr, so a null ID never reaches the string comparison in
    // get_extension.
    return self && id ? self->get_extension(id) : nullptr;
}

// [main-thread]
void CLAP_ABI plugin_on_main_thread(const clap_plugin* plugin) {
    if (ClapPlugin* self = ClapPlugin::from(plugin)) self->on_main_thread();
}

template <typename Extension>
const Extension* host_extension(const clap_host* host, const char* id) {
    if (!host || !host->get_extension) return nullptr;
    return static_cast<const Extension*>(host->get_extension(host, id));
}

}  // namespace

// Members that use plugin_ or params_ rely on those being initialized first. The queue gets three
// hooks: a test for the main thread, a way to ask the host for a callback, which returns false if
// the host has none, and run_task to carry out each task. All three capture this, so the object
// must stay at its address. No host extension is looked up here; that waits for init().
ClapPlugin::ClapPlugin(const clap_host* host, const clap_plugin_descriptor* descriptor)
    : descriptor_(*descriptor),
      host_(host),
      creator_thread_(std::this_thread::get_id()),
      params_(plugin_.params()),
      registry_(*params_),
      edits_(std::make_unique<ParamEditQueue>()),
      tasks_(
          CLAP_MAIN_THREAD_QUEUE_CAPACITY, [this] { return is_main_thread(); },
          [this] {
              if (!host_->request_callback) return false;
              host_->request_callback(host_);
              return true;
          },
          [this](const MainThreadTask& task) { run_task(task); }),
      gui_(std::make_unique<ClapGui>(host, ClipperEditor::create(plugin_), *this)) {
    clap_.desc = &descriptor_;
    // from() reads this back, which is how each C callback finds its object.
    clap_.plugin_data = this;
    clap_.init = plugin_init;
    clap_.destroy = plugin_destroy;
    clap_.activate = plugin_activate;
    clap_.deactivate = plugin_deactivate;
    clap_.start_processing = plugin_start_processing;
    clap_.stop_processing = plugin_stop_processing;
    clap_.reset = plugin_reset;
    clap_.process = plugin_process;
    clap_.get_extension = plugin_get_extension;
    clap_.on_main_thread = plugin_on_main_thread;
}

// Defined here because deleting the owned ClapGui needs its complete type, which this file
// includes.
ClapPlugin::~ClapPlugin() = default;

ClapPlugin* ClapPlugin::from(const clap_plugin* plugin) noexcept {
    return plugin ? static_cast<ClapPlugin*>(plugin->plugin_data) : nullptr;
}

bool ClapPlugin::is_main_thread() const noexcept {
    // The host's own answer wins when it offers one. Until init() has fetched that extension, or
    // if the host lacks it, the thread that ran the constructor counts as the main thread.
    if (host_thread_check_ && host_thread_check_->is_main_thread) return host_thread_check_->is_main_thread(host_);
    return std::this_thread::get_id() == creator_thread_;
}

bool ClapPlugin::init() {
    // Each lookup may give null, as the host need not support any of these, so every use tests the
    // pointer first.
    host_params_ = host_extension<clap_host_params>(host_, CLAP_EXT_PARAMS);
    host_thread_check_ = host_extension<clap_host_thread_check>(host_, CLAP_EXT_THREAD_CHECK);
    host_track_info_ = host_extension<clap_host_track_info>(host_, CLAP_EXT_TRACK_INFO);
    gui_->init();
    // Must follow the track-info lookup above, or it would return at once without asking the host.
    track_info_changed();
    return true;
}

bool ClapPlugin::activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames) {
    // Refuses a second activation without a deactivate between, and a rate that is NaN, infinite,
    // zero or negative.
    if (active_.load() || !std::isfinite(sample_rate) || sample_rate <= 0.0) return false;
    const ActivationSetup setup{static_cast<float>(sample_rate), min_frames, max_frames};
    const std::lock_guard lock(instance_lock_);
    params_->activate(setup.sample_rate);
    // On failure active_ stays false and setup_ keeps its former contents.
    if (!plugin_.initialize(setup.sample_rate, min_frames, max_frames)) return false;
    setup_ = setup;
    // Set last, so code that sees active_ as true also finds the plug-in initialized and setup_
    // filled in.
    active_.store(true);
    return true;
}

// Clears only the flag. setup_ keeps the last values until the next successful activate replaces
// them.
void ClapPlugin::deactivate() noexcept { active_.store(false); }

bool ClapPlugin::start_processing() noexcept {
    // The same reset the host can ask for through reset(), run here so each stretch of processing
    // begins from that state.
    plugin_.reset();
    return true;
}

void ClapPlugin::stop_processing() noexcept {}

void ClapPlugin::reset() noexcept { plugin_.reset(); }

const void* ClapPlugin::get_extension(const char* id) {
    // IDs are compared by content, since the host's string sits at a different address. The view
    // allocates nothing, so a query that matches makes no use of the heap; the log text below is
    // built on the main thread only. The tables returned are static, and the host must not free
    // them.
    const std::string_view name(id);
    if (name == CLAP_EXT_AUDIO_PORTS) return &CLAP_AUDIO_PORTS_EXTENSION;
    if (name == CLAP_EXT_AUDIO_PORTS_CONFIG) return &CLAP_AUDIO_PORTS_CONFIG_EXTENSION;
    if (name == CLAP_EXT_LATENCY) return &CLAP_LATENCY_EXTENSION;
    if (name == CLAP_EXT_TAIL) return &CLAP_TAIL_EXTENSION;
    if (name == CLAP_EXT_PARAMS) return &CLAP_PARAMS_EXTENSION;
    if (name == CLAP_EXT_STATE) return &CLAP_STATE_EXTENSION;
    if (name == CLAP_EXT_RENDER) return &CLAP_RENDER_EXTENSION;
    if (name == CLAP_EXT_REMOTE_CONTROLS) return &CLAP_REMOTE_CONTROLS_EXTENSION;
    if (name == CLAP_EXT_TRACK_INFO) return &CLAP_TRACK_INFO_EXTENSION;
    if (name == CLAP_EXT_GUI) return &CLAP_GUI_EXTENSION;
    if (name == CLAP_EXT_TIMER_SUPPORT) return &CLAP_TIMER_SUPPORT_EXTENSION;
#if !defined(_WIN32)
    if (name == CLAP_EXT_POSIX_FD_SUPPORT) return &CLAP_POSIX_FD_SUPPORT_EXTENSION;
#endif
    // The query is thread-safe; the log is not for the audio thread.
    if (is_main_thread()) log_message(LogLevel::Info, "Unsupported CLAP extension queried: " + std::string(name));
    return nullptr;
}

// The host's reply to request_callback: queued tasks run now, each through run_task.
void ClapPlugin::on_main_thread() { tasks_.run_pending(); }

bool ClapPlugin::set_render_mode(clap_plugin_render_mode mode) noexcept {
    // An unknown mode is refused before render_mode_ is touched.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
    // Compared before the assignment below, which would otherwise hide the change.
    const bool changed = mode != render_mode_;
    render_mode_ = mode;
    // Asks the host to deactivate and activate again. Going from realtime to offline while active
    // asks once; setting offline again does not, and a change while inactive is only stored.
    if (changed && active_.load() && host_->request_restart) host_->request_restart(host_);
    return true;
}

void ClapPlugin::track_info_changed() noexcept {
    // Read, as the standard expects, though nothing here depends on the track.
    if (!host_track_info_ || !host_track_info_->get) return;
    clap_track_info info{};
    (void)host_track_info_->get(host_, &info);
}

void ClapPlugin::notify_editor(const MainThreadTask& task) noexcept {
    // With the editor closed the task is dropped, not kept for later; an editor reads current
    // values when it draws.
    if (params_->editor_state->open()) tasks_.schedule(task);
}

// Reached through the task queue, because the host calls made from here belong on the main thread.
void ClapPlugin::run_task(const MainThreadTask& task) {
    switch (task.kind) {
        case MainThreadTaskKind::RescanParamValues:
            // This flag says that values changed but parameter descriptions did not, so the host
            // need only read the values again.
            if (host_params_ && host_params_->rescan) host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
            break;
        case MainThreadTaskKind::ParamValueChanged:
        case MainThreadTaskKind::ParamModulationChanged:
        case MainThreadTaskKind::AllValuesChanged:
            // The editor reads every value afresh each frame; nothing to do.
            break;
        case MainThreadTaskKind::ResizeEditor:
            // Does nothing if the window has closed by the time the task runs.
            gui_->request_resize();
            break;
    }
}
