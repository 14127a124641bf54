// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The VST3 test host's objects and module loader.
#include "vst3_test_host.h"

#include "module_loader.h"

#include <algorithm>
#include <cstring>

namespace vst3_test {

using namespace vst3;

// Implements the host side that a VST3 plug-in talks to, in a form that tests can steer and
// inspect. The stream serves bytes from a string, the parameter queues carry automation into a
// process call, and the handler and frame append what they are told to public vectors. Vst3Module
// takes a real plug-in binary through load, entry and factory creation, and undoes the last two in
// reverse when destroyed. StereoBlock ties sample vectors, bus structures and process data
// together by pointers for one process call.
MemoryStream::MemoryStream(std::string data, int64 start) : bytes(std::move(data)), position(start) {}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 num_bytes, int32* num_read) {
    // Cleared before the checks, so a rejected call also reports zero bytes.
    if (num_read) *num_read = 0;
    if (buffer == nullptr || num_bytes < 0) return kInvalidArgument;
    const auto size = static_cast<int64>(bytes.size());
    // seek allows a position beyond the end, which would make the difference negative: size 10 at
    // position 12 gives -2, clamped to 0.
    const int64 available = std::max<int64>(0, size - position);
    // The smallest of request, per-call limit and remaining bytes wins. With 10 bytes, position 4,
    // max_read 3 and a request for 8, min(8, 3, 6) delivers 3. A short read, even one of zero
    // bytes at the end, still returns kResultOk, so callers have to look at num_read.
    const auto n = static_cast<int32>(std::min<int64>({num_bytes, max_read, available}));
    // With nothing to copy, the source pointer is not formed at all, since the position may lie
    // beyond the string.
    if (n > 0) std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += n;
    if (num_read) *num_read = n;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 num_bytes, int32* num_written) {
    if (num_written) *num_written = 0;
    if (buffer == nullptr || num_bytes < 0) return kInvalidArgument;
    if (refuse_writes) return kResultFalse;
    const auto at = static_cast<std::size_t>(position);
    const auto n = static_cast<std::size_t>(num_bytes);
    // Grows but never shrinks: writing over the middle keeps the tail, and a write beyond the end
    // fills the gap with zeros. With 4 bytes, position 6 and 2 bytes to write, the size becomes 8
    // and bytes 4 and 5 are zero.
    if (bytes.size() < at + n) bytes.resize(at + n, '\0');
    std::memcpy(bytes.data() + at, buffer, n);
    position += num_bytes;
    if (num_written) *num_written = num_bytes;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    if (fail_seek) return kResultFalse;
    int64 base = 0;
    switch (mode) {
        case IBStream::kIBSeekSet:
            base = 0;
            break;
        case IBStream::kIBSeekCur:
            base = position;
            break;
        case IBStream::kIBSeekEnd:
            base = static_cast<int64>(bytes.size());
            break;
        default:
            return kInvalidArgument;
    }
    // Only a target before the start is refused, and the position then stays as it was. With 10
    // bytes, seeking -4 from the end lands on 6, while -11 is rejected. Targets beyond the end are
    // accepted; read and write deal with them.
    if (base + pos < 0) return kInvalidArgument;
    position = base + pos;
    if (result) *result = position;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos) {
    if (fail_tell) return kResultFalse;
    if (pos == nullptr) return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

int32 PLUGIN_API ParamValueQueue::getPointCount() { return static_cast<int32>(points_.size()); }

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& offset, ParamValue& value) {
    // Out-of-range indexes leave offset and value untouched.
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    const Point& point = points_[static_cast<std::size_t>(index)];
    offset = point.offset;
    value = point.value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 offset, ParamValue value, int32& index) {
    // The count before the append is the index of the new point. Points are not sorted by offset,
    // so a test that needs ascending offsets has to add them that way.
    index = getPointCount();
    points_.push_back({offset, value});
    return kResultOk;
}

int32 PLUGIN_API ParameterChanges::getParameterCount() { return static_cast<int32>(queues_.size()); }

// The queue still belongs to this object and no reference is added for the caller.
IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues_[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    // Reusing an existing queue keeps one queue per parameter id, whatever the order in which
    // points arrive.
    for (std::size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return queues_[i].get();
        }
    }
    index = getParameterCount();
    // Queues sit behind unique_ptr, so pointers handed out earlier stay valid when the vector
    // grows.
    queues_.push_back(std::make_unique<ParamValueQueue>(id));
    return queues_.back().get();
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value) {
    int32 index = 0;
    // `index` first receives the queue's index and is then overwritten with the point's; neither
    // is needed here.
    addParameterData(id, index)->addPoint(offset, value, index);
}

tresult PLUGIN_API ComponentHandler::beginEdit(ParamID id) {
    calls.push_back({HandlerCall::BEGIN, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(ParamID id, ParamValue value) {
    calls.push_back({HandlerCall::PERFORM, id, value});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(ParamID id) {
    calls.push_back({HandlerCall::END, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
    // Restart flags share the id field, so all four kinds of call fit one record and stay in order
    // of arrival.
    calls.push_back({HandlerCall::RESTART, static_cast<uint32>(flags), 0.0});
    return kResultOk;
}

// The result is a void pointer, so each cast has to pick the base that the caller will treat it
// as: the two bases are separate subobjects with different addresses. FUnknown is answered with
// the IPlugFrame one, which keeps the object's identity the same for each query.
tresult PLUGIN_API PlugFrame::queryInterface(const TUID requested, void** obj) {
    if (obj == nullptr) return kInvalidArgument;
    if (iid_equal(requested, FUnknown::iid) || iid_equal(requested, IPlugFrame::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
    } else if (iid_equal(requested, IRunLoop::iid)) {
        *obj = static_cast<IRunLoop*>(this);
    } else {
        *obj = nullptr;
        return kNoInterface;
    }
    // Reached only after a match; both interfaces share a single count.
    addRef();
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* new_size) {
    if (new_size == nullptr) return kInvalidArgument;
    // Keeps a copy of the rectangle as it was at the call. The view itself is not resized, so a
    // test that wants that has to do it.
    resizes.push_back({view, *new_size});
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::registerEventHandler(IEventHandler* handler, FileDescriptor fd) {
    if (handler == nullptr) return kInvalidArgument;
    // Duplicates are kept, so one handler can watch several descriptors, with one entry for each
    // registration.
    event_handlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler(IEventHandler* handler) {
    // Removes each entry of this handler, whatever its descriptor; a handler registered for two
    // descriptors loses both in one call. Removing nothing gives kResultFalse.
    const auto removed = std::erase_if(event_handlers, [&](const EventHandler& e) { return e.handler == handler; });
    return removed > 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API PlugFrame::registerTimer(ITimerHandler* handler, TimerInterval milliseconds) {
    if (handler == nullptr) return kInvalidArgument;
    timers.push_back({handler, milliseconds});
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterTimer(ITimerHandler* handler) {
    // Matches by handler alone, so timers of the same handler with different intervals go
    // together.
    const auto removed = std::erase_if(timers, [&](const Timer& t) { return t.handler == handler; });
    return removed > 0 ? kResultOk : kResultFalse;
}

// Windows hosts call InitDll/ExitDll, Linux hosts ModuleEntry/ModuleExit.
#if defined(_WIN32)
constexpr const char* ENTRY_NAME = "InitDll";
constexpr const char* EXIT_NAME = "ExitDll";
#else
constexpr const char* ENTRY_NAME = "ModuleEntry";
constexpr const char* EXIT_NAME = "ModuleExit";
#endif

// Failures do not throw; each step that fails leaves a text in error_ and ends the constructor, so
// a test checks error() before using the factory.
Vst3Module::Vst3Module(const char* path) {
    handle_ = load_module(path, error_);
    if (handle_ == nullptr) return;
    void* const entry = symbol(ENTRY_NAME);
    get_factory_ = reinterpret_cast<GetFactoryProc>(symbol("GetPluginFactory"));
    if (entry == nullptr || get_factory_ == nullptr) {
        error_ = std::string(ENTRY_NAME) + " or GetPluginFactory not exported";
        return;
    }
#if defined(_WIN32)
    entered_ = reinterpret_cast<bool (*)()>(entry)();
#else
    // ModuleEntry takes the handle of the loaded library, whereas InitDll takes no argument, hence
    // the two function types.
    entered_ = reinterpret_cast<bool (*)(void*)>(entry)(handle_);
#endif
    if (!entered_) {
        error_ = std::string(ENTRY_NAME) + " failed";
        return;
    }
    // Asked for only after the entry call succeeded, because the module may set up there what its
    // factory relies on.
    factory_ = get_factory_();
    if (factory_ == nullptr) error_ = "GetPluginFactory returned null";
}

Vst3Module::~Vst3Module() {
    // The factory's code and state belong to the module, so it has to go before the exit call. The
    // exit call is made only if entry succeeded, which keeps the two paired.
    if (factory_) factory_->release();
    if (entered_) {
        if (void* const module_exit = symbol(EXIT_NAME)) reinterpret_cast<bool (*)()>(module_exit)();
    }
}

void* Vst3Module::symbol(const char* name) const { return module_symbol(handle_, name); }

IPluginFactory* Vst3Module::create_factory() const { return get_factory_ ? get_factory_() : nullptr; }

ProcessSetup realtime_setup(int32 max_block, double sample_rate) {
    return ProcessSetup{kRealtime, kSample32, max_block, sample_rate};
}

// Process data points to the bus structures, those to the channel arrays, and those to the
// vectors' storage. Resizing a vector afterwards can leave its channel pointer dangling. Parameter
// changes are not attached here; a test sets them on `data` itself.
StereoBlock::StereoBlock(int32 frames, float value)
    : in_left(static_cast<std::size_t>(frames), value),
      in_right(static_cast<std::size_t>(frames), value),
      out_left(static_cast<std::size_t>(frames)),
      out_right(static_cast<std::size_t>(frames)) {
    inputs[0] = in_left.data();
    inputs[1] = in_right.data();
    outputs[0] = out_left.data();
    outputs[1] = out_right.data();
    input.numChannels = 2;
    input.channelBuffers32 = inputs;
    output.numChannels = 2;
    output.channelBuffers32 = outputs;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // Counts buses, not channels: one bus each way, with its two channels given by numChannels.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &input;
    data.outputs = &output;
}

}  // namespace vst3_test
