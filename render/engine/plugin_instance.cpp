// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "engine/plugin_instance.h"

#include "render_error.h"

#include "host/clap/abi/ext/audio_ports.h"
#include "host/clap/abi/process.h"
#include "host/clap/abi/stream.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Drives a plug-in through the C function tables of the CLAP ABI. The constructor creates and
// initialises the instance, looks up its extensions and caches its parameter list; start() then
// activates it, process() feeds it blocks, and the destructor undoes whatever was reached.
// set_values() and process() both turn their changes into CLAP events in the shared events_
// vector, which the plug-in reads through an InputEventList during the call. Refusals while
// creating, starting or processing become FileError, while load_state() and text_to_value() leave
// them to the caller.
template <typename Extension>
const Extension* extension(const clap_plugin* plugin, const char* id) {
    return static_cast<const Extension*>(plugin->get_extension(plugin, id));
}

// The host offers no extensions and never needs a callback: nothing runs
// concurrently, and the plug-in's requests (restart, flush, rescan) have no
// meaning for a render that is set up once.
clap_host make_host() {
    clap_host host{};
    host.clap_version = CLAP_VERSION;
    host.name = "tarnwick-render";
    host.vendor = "Vontair";
    host.url = "";
    host.version = "1";
    host.get_extension = [](const clap_host*, const char*) -> const void* { return nullptr; };
    host.request_restart = [](const clap_host*) {};
    host.request_process = [](const clap_host*) {};
    host.request_callback = [](const clap_host*) {};
    return host;
}

// Looks at port 0 alone, where CLAP puts the main port, so further ports do no harm. A missing
// extension, no port or a failed query gives false before the channel count is read.
bool has_stereo_main_port(const clap_plugin* plugin, bool is_input) {
    const auto* ports = extension<clap_plugin_audio_ports>(plugin, CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info info{};
    return ports && ports->count(plugin, is_input) >= 1 && ports->get(plugin, 0, is_input, &info) &&
           info.channel_count == 2;
}

// Both sides of a name comparison go through this: "Clip_Amount" and "clip-amount" each become
// "clip amount".
std::string folded(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        c = c == '_' || c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Presents a vector of events as a CLAP input list without copying it. The vector must outlive the
// list and stay unchanged while the plug-in reads. ctx points at this very object, so a copy would
// still refer to the original: build it where it is used and pass &list.
struct InputEventList {
    const std::vector<clap_event_param_value>* events;
    clap_input_events list{};

    explicit InputEventList(const std::vector<clap_event_param_value>& e) : events(&e) {
        list.ctx = this;
        list.size = [](const clap_input_events* l) {
            return static_cast<std::uint32_t>(static_cast<const InputEventList*>(l->ctx)->events->size());
        };
        list.get = [](const clap_input_events* l, std::uint32_t index) -> const clap_event_header* {
            const auto& all = *static_cast<const InputEventList*>(l->ctx)->events;
            return index < all.size() ? &all[index].header : nullptr;
        };
    }
};

// Claims to accept each event the plug-in sends and drops it, so the plug-in does not take the
// queue for full.
clap_output_events ignoring_output() {
    clap_output_events out{};
    out.try_push = [](const clap_output_events*, const clap_event_header*) { return true; };
    return out;
}

// The -1 fields are CLAP's wildcards: the value applies to the parameter as a whole, not to one
// note, port, channel or key.
clap_event_param_value value_event(std::uint32_t frame, const ParamValue& change) {
    clap_event_param_value event{};
    event.header = {sizeof(event), frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    event.param_id = change.id;
    event.note_id = -1;
    event.port_index = event.channel = event.key = -1;
    event.value = change.value;
    return event;
}

}  // namespace

PluginInstance::PluginInstance(const ClapModule& module) : host_(make_host()) {
    const auto fail = [&](const char* cause) { return FileError(module.path().string() + ": " + cause); };
    const clap_plugin_factory& factory = module.factory();
    // The plug-in may keep this host pointer until it is destroyed, so host_ is a member and must
    // not move.
    plugin_ = factory.create_plugin(&factory, &host_, module.descriptor().id);
    if (!plugin_) throw fail("the plug-in could not be created");
    if (!plugin_->init(plugin_)) {
        // The destructor does not run when the constructor throws, so each failure after creation
        // destroys the plug-in by hand.
        plugin_->destroy(plugin_);
        throw fail("the plug-in failed to initialise");
    }
    // CLAP allows extension queries only once init has succeeded. The render extension may be
    // missing; start() then skips it.
    params_ext_ = extension<clap_plugin_params>(plugin_, CLAP_EXT_PARAMS);
    state_ext_ = extension<clap_plugin_state>(plugin_, CLAP_EXT_STATE);
    render_ext_ = extension<clap_plugin_render>(plugin_, CLAP_EXT_RENDER);
    if (!params_ext_ || !state_ext_ || !has_stereo_main_port(plugin_, true) || !has_stereo_main_port(plugin_, false)) {
        plugin_->destroy(plugin_);
        throw fail("the plug-in lacks parameters, state or a stereo main port");
    }
    const std::uint32_t count = params_ext_->count(plugin_);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info info{};
        if (params_ext_->get_info(plugin_, i, &info)) params_.push_back({info.id, info.name});
    }
}

PluginInstance::~PluginInstance() {
    // Reverse order of start(), with the flags telling how far it got: if processing was refused
    // after activation, only deactivation is due.
    if (processing_) plugin_->stop_processing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    plugin_->destroy(plugin_);
}

// The first match in the plug-in's own order wins, and null means no match. The pointer stays
// valid as long as the instance, since params_ is filled only in the constructor.
const ParamInfo* PluginInstance::find_param(std::string_view name) const noexcept {
    const std::string wanted = folded(name);
    const auto found =
        std::find_if(params_.begin(), params_.end(), [&](const ParamInfo& p) { return folded(p.name) == wanted; });
    return found == params_.end() ? nullptr : &*found;
}

bool PluginInstance::load_state(const std::string& stream_bytes) {
    struct Reader {
        const std::string* bytes;
        std::size_t position = 0;
    } reader{&stream_bytes};
    clap_istream stream{};
    stream.ctx = &reader;
    // Hands out at most what is left, and 0 at the end, which CLAP reads as end of stream. With 10
    // bytes and requests of 8, the reads return 8, 2 and then 0.
    stream.read = [](const clap_istream* s, void* buffer, std::uint64_t size) -> std::int64_t {
        auto& r = *static_cast<Reader*>(s->ctx);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, r.bytes->size() - r.position));
        std::memcpy(buffer, r.bytes->data() + r.position, n);
        r.position += n;
        return static_cast<std::int64_t>(n);
    };
    return state_ext_->load(plugin_, &stream);
}

void PluginInstance::set_values(std::span<const ParamValue> values) {
    events_.clear();
    for (const ParamValue& v : values) events_.push_back(value_event(0, v));
    const InputEventList in(events_);
    const clap_output_events out = ignoring_output();
    params_ext_->flush(plugin_, &in.list, &out);
}

std::optional<double> PluginInstance::text_to_value(clap_id id, const std::string& text) const {
    double value = 0.0;
    if (!params_ext_->text_to_value(plugin_, id, text.c_str(), &value)) return std::nullopt;
    return value;
}

std::string PluginInstance::value_to_text(clap_id id, double value) const {
    // Text the plug-in cannot produce comes back as an empty string.
    std::array<char, 256> buffer{};
    if (!params_ext_->value_to_text(plugin_, id, value, buffer.data(), buffer.size())) return {};
    return buffer.data();
}

double PluginInstance::value(clap_id id) const {
    double v = 0.0;
    return params_ext_->get_value(plugin_, id, &v) ? v : 0.0;
}

void PluginInstance::start(double sample_rate, std::uint32_t max_frames) {
    // Declared before activation, so the plug-in need not ask for a restart.
    if (render_ext_) (void)render_ext_->set(plugin_, CLAP_RENDER_OFFLINE);
    // The plug-in is promised blocks of 1 to max_frames frames, so process() must stay within that
    // range.
    if (!plugin_->activate(plugin_, sample_rate, 1, max_frames))
        throw FileError("the plug-in refused a sample rate of " + std::to_string(std::llround(sample_rate)) + " Hz");
    // Set before processing is started, so that a refusal there still leads the destructor to
    // deactivate.
    active_ = true;
    if (!plugin_->start_processing(plugin_)) throw FileError("the plug-in refused to start processing");
    processing_ = true;
}

void PluginInstance::process(float* left, float* right, std::uint32_t frames, std::span<const BlockEvent> events) {
    events_.clear();
    for (const BlockEvent& e : events) events_.push_back(value_event(e.frame, e.change));
    const InputEventList in(events_);
    const clap_output_events out = ignoring_output();
    float* channels[2] = {left, right};
    clap_audio_buffer input{};
    input.data32 = channels;
    input.channel_count = 2;
    // Copies the buffer description, not the audio: input and output share the same channel
    // pointers, which is what makes the processing in place.
    clap_audio_buffer output = input;
    clap_process process{};
    process.steady_time = steady_time_;
    process.frames_count = frames;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &in.list;
    process.out_events = &out;
    // Only an error stops the render. Other statuses, such as a request to sleep, are ignored and
    // the next block is sent as usual.
    if (plugin_->process(plugin_, &process) == CLAP_PROCESS_ERROR) throw FileError("the plug-in failed to process");
    // Counts frames at the rate the plug-in runs at, so after a first block of 512 the next one
    // starts at 512.
    steady_time_ += frames;
}
