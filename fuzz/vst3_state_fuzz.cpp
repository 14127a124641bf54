// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Fuzz target: bytes handed to a VST3 instance's setState through a stream,
// as a host does with a project's saved chunk. The first byte picks where the
// stream starts (other data before ours) and whether the instance is active.
// A load either fails and changes nothing, or leaves an instance whose own
// state loads back.
//
// Threading: single-threaded, as libFuzzer calls it.
#include "host/vst3/abi/factory.h"
#include "host/vst3/vst3_plugin.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vst3;

extern "C" vst3::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

class Stream final : public IBStream {
public:
    explicit Stream(std::string bytes, int64 position) : bytes_(std::move(bytes)), position_(position) {}

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API read(void* buffer, int32 count, int32* done) override {
        const int64 available = static_cast<int64>(bytes_.size()) - position_;
        const int32 n = static_cast<int32>(std::max<int64>(0, std::min<int64>(count, available)));
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
        position_ += n;
        if (done) *done = n;
        return kResultOk;
    }
    tresult PLUGIN_API write(void* buffer, int32 count, int32* done) override {
        bytes_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
        if (done) *done = count;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
        const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position_ : static_cast<int64>(bytes_.size());
        position_ = base + pos;
        if (result) *result = position_;
        return kResultOk;
    }
    tresult PLUGIN_API tell(int64* pos) override {
        *pos = position_;
        return kResultOk;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int64 position_;
};

std::string saved_state(IComponent& component) {
    Stream out({}, 0);
    if (component.getState(&out) != kResultOk) std::abort();
    return out.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    const int64 skip = std::min<int64>(control & 0x0F, static_cast<int64>(body.size()));

    IPluginFactory* factory = GetPluginFactory();
    void* object = nullptr;
    if (factory->createInstance(vst3_glue::CLASS_ID, IComponent::iid, &object) != kResultOk) std::abort();
    auto* component = static_cast<IComponent*>(object);
    if (control & 0x10) {
        void* processor_object = nullptr;
        component->queryInterface(IAudioProcessor::iid, &processor_object);
        auto* processor = static_cast<IAudioProcessor*>(processor_object);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        if (processor->setupProcessing(setup) != kResultOk || component->setActive(1) != kResultOk) std::abort();
        processor->release();
    }

    const std::string before = saved_state(*component);
    Stream in(body, skip);
    if (component->setState(&in) == kResultOk) {
        Stream again(saved_state(*component), 0);
        if (component->setState(&again) != kResultOk) std::abort();
    } else if (saved_state(*component) != before) {
        std::abort();  // a failed load must leave the instance as it was
    }

    component->setActive(0);
    if (component->release() != 0 || factory->release() != 0) std::abort();
    return 0;
}
