// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's side of the VST3 glue: GestureSink calls reach the host's
// component handler as beginEdit/performEdit/endEdit, and the parameter takes
// the value at once only while the host is not processing.
#include "vst3_test_host.h"

#include "host/vst3/abi/factory.h"
#include "host/vst3/vst3_plugin.h"

#include <gtest/gtest.h>

// Drives parameter gestures through the plug-in's own GestureSink and checks what reaches the host
// and when the parameter changes. The fixture obtains one instance through the factory, holds a
// reference on each of three interfaces of it, and reaches the C++ object behind them to call the
// gesture methods directly. Handlers are locals of a test body, so they die before TearDown; a
// test that installs one has to detach it, or release the whole instance, before returning. With
// processing on, an edit has to come back through process() before the parameter shows it.
extern "C" vst3::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

using namespace vst3;
using vst3_test::ComponentHandler;
using vst3_test::HandlerCall;

constexpr ParamID GAIN = 3165055;

class Vst3Gestures : public ::testing::Test {
protected:
    void SetUp() override {
        factory = GetPluginFactory();
        void* object = nullptr;
        // The factory hands out the edit controller first; the other two interfaces are queried
        // from it, so all three pointers count references on one and the same instance.
        ASSERT_EQ(factory->createInstance(vst3_glue::CLASS_ID, IEditController::iid, &object), kResultOk);
        controller = static_cast<IEditController*>(object);
        ASSERT_EQ(controller->queryInterface(IAudioProcessor::iid, &object), kResultOk);
        processor = static_cast<IAudioProcessor*>(object);
        ASSERT_EQ(controller->queryInterface(IComponent::iid, &object), kResultOk);
        component = static_cast<IComponent*>(object);
        // The facets live inside the instance; its GestureSink is reachable from there.
        plugin = &static_cast<vst3_glue::ComponentFacet*>(component)->owner();
        gain = &plugin->core().params()->gain;
    }
    void TearDown() override {
        component->release();
        processor->release();
        // The controller goes last, so a result of 0 shows that the three references taken in
        // SetUp were the only ones left and that the plug-in kept none on itself.
        EXPECT_EQ(controller->release(), 0u);
        factory->release();
    }
    // The calls follow the VST3 order: setup while inactive, then activation, then processing.
    void start_processing() {
        ProcessSetup setup = vst3_test::realtime_setup();
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(1), kResultOk);
        ASSERT_EQ(processor->setProcessing(1), kResultOk);
    }
    // One complete edit as an editor would make it. 0.75 is exact in both float and double, so the
    // tests can compare values with == after conversion.
    void drag() {
        plugin->begin_gesture(*gain);
        plugin->set_normalized(*gain, 0.75f);
        plugin->end_gesture(*gain);
    }

    IPluginFactory* factory = nullptr;
    IEditController* controller = nullptr;
    IAudioProcessor* processor = nullptr;
    IComponent* component = nullptr;
    vst3_glue::Vst3Plugin* plugin = nullptr;
    FloatParameter* gain = nullptr;
};

TEST_F(Vst3Gestures, WithoutHandlerNothingHappens) {
    drag();
    // 0.5 is the value a fresh instance starts with, so the whole gesture left no trace.
    EXPECT_EQ(gain->normalized(), 0.5f);
}

// Notes the parameter's value at the moment performEdit arrives.
class WatchingHandler final : public IComponentHandler {
public:
    explicit WatchingHandler(const FloatParameter& watched) : watched_(watched) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        // No interface is offered here, so the plug-in can use this object only through the
        // pointer given to setComponentHandler.
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override {
        seen_at_perform = watched_.normalized();
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

    uint32 refs = 1;
    // Lies outside the normalized range 0 to 1, so a performEdit that never arrives cannot pass
    // for a real value.
    float seen_at_perform = -1.0f;

private:
    const FloatParameter& watched_;
};

TEST_F(Vst3Gestures, NotProcessingTheValueIsTakenBeforePerformEdit) {
    ComponentHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // One reference is the test's own, the second is the one the controller took.
    EXPECT_EQ(handler.refs(), 2u);
    drag();
    // Only performEdit carries a value; the recorder stores 0.0 for the begin and end calls.
    const std::vector<HandlerCall> expected = {
        {HandlerCall::BEGIN, GAIN, 0.0}, {HandlerCall::PERFORM, GAIN, 0.75}, {HandlerCall::END, GAIN, 0.0}};
    EXPECT_EQ(handler.calls, expected);
    EXPECT_EQ(gain->normalized(), 0.75f);

    WatchingHandler watching(*gain);
    controller->setComponentHandler(&watching);
    EXPECT_EQ(handler.refs(), 1u);
    // Starts from the 0.75 left by the drag, so reading 0.25 inside performEdit proves the
    // parameter was written before the host was told.
    plugin->set_normalized(*gain, 0.25f);
    EXPECT_EQ(watching.seen_at_perform, 0.25f);
    // Passing null makes the controller drop its reference while `watching` still exists;
    // otherwise TearDown would release a destroyed object.
    ASSERT_EQ(controller->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(watching.refs, 1u);
}

TEST_F(Vst3Gestures, WhileProcessingTheValueWaitsForTheHost) {
    ComponentHandler handler;
    controller->setComponentHandler(&handler);
    start_processing();
    drag();
    ASSERT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls[1], (HandlerCall{HandlerCall::PERFORM, GAIN, 0.75}));
    // The host has been told 0.75, yet the parameter keeps its starting value until a process call
    // delivers the change.
    EXPECT_EQ(gain->normalized(), 0.5f);

    vst3_test::ParameterChanges changes;
    // Plays the host's part by sending the edit back as an automation point on the first sample of
    // the block.
    changes.add(GAIN, 0, 0.75);
    // 64 frames stay within the 512-frame maximum that realtime_setup announces by default.
    vst3_test::StereoBlock block(64, 0.1f);
    block.data.inputParameterChanges = &changes;
    EXPECT_EQ(processor->process(block.data), kResultOk);
    EXPECT_EQ(gain->normalized(), 0.75f);
    // Stops in the reverse order of start_processing, then detaches the handler before it goes out
    // of scope.
    processor->setProcessing(0);
    component->setActive(0);
    controller->setComponentHandler(nullptr);
}

TEST_F(Vst3Gestures, ReplacedHandlerIsReleasedAndInstanceReleasesTheLast) {
    ComponentHandler first;
    ComponentHandler second;
    controller->setComponentHandler(&first);
    controller->setComponentHandler(&second);
    // Installing the second handler gave back the reference on the first, leaving just the test's
    // own.
    EXPECT_EQ(first.refs(), 1u);
    EXPECT_EQ(second.refs(), 2u);
    drag();
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 3u);
    // TearDown releases the instance, which must let go of `second`.
    component->release();
    // All three references have to go here, while `second` is still alive to show its count
    // falling from 2 to 1. The fixture's pointers are stale from then on until SetUp overwrites
    // them.
    processor->release();
    controller->release();
    EXPECT_EQ(second.refs(), 1u);
    factory->release();
    SetUp();  // a fresh instance for TearDown to release
}

}  // namespace
