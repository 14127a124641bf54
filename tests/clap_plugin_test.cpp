// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor's side of the CLAP glue: edits made through the GestureSink
// reach the host in order at the next flush or process, and the parameter
// keeps its value until then.
#include "clap_test_host.h"

#include "host/clap/clap_plugin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives a plug-in instance as its editor would and checks what reaches the host. The fixture
// creates and initialises the plug-in against a TestHost, then each test queues edits and drains
// them through flush or process into an OutputEvents list. Results are read from the collected
// events, the parameter's normalized value and the host's flush_requests counter.
constexpr clap_id GAIN = 3165055;

class ClapGestures : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        plugin = factory->create_plugin(factory, &host.host, "com.tarnwick.tarnwick");
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->init(plugin));
        self = ClapPlugin::from(plugin);
        gain = &self->core().params()->gain;
    }
    void TearDown() override { plugin->destroy(plugin); }

    // Makes five edits, a begin, three values and an end, which is why five events are expected
    // afterwards.
    void drag_gain() {
        self->begin_gesture(*gain);
        for (const float v : {0.6f, 0.7f, 0.75f}) self->set_normalized(*gain, v);
        self->end_gesture(*gain);
    }
    void expect_drag_reported(const OutputEvents& out, std::uint32_t time) {
        ASSERT_EQ(out.events.size(), 5u);
        const std::uint16_t types[] = {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_VALUE,
                                       CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END};
        // The float literals widen to double just as the edited values do, so exact equality
        // holds; a plain 0.6 would differ. OutputEvents leaves the value of gesture events at 0.0.
        const double values[] = {0.0, 0.6f, 0.7f, 0.75f, 0.0};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(out.events[i].type, types[i]) << i;
            EXPECT_EQ(out.events[i].id, GAIN) << i;
            EXPECT_EQ(out.events[i].time, time) << i;
            EXPECT_EQ(out.events[i].flags, CLAP_EVENT_IS_LIVE) << i;
            EXPECT_EQ(out.events[i].value, values[i]) << i;
        }
    }

    TestHost host;
    const clap_plugin* plugin = nullptr;
    ClapPlugin* self = nullptr;
    FloatParameter* gain = nullptr;
};

TEST_F(ClapGestures, DragIsReportedAtFlushAndAppliedOnlyThen) {
    drag_gain();
    EXPECT_EQ(host.flush_requests, 5);
    EXPECT_EQ(gain->normalized(), 0.5f);

    self->flush(nullptr, nullptr);  // no list to report to: the edits wait
    EXPECT_EQ(gain->normalized(), 0.5f);

    OutputEvents out;
    self->flush(nullptr, out.list());
    expect_drag_reported(out, 0);
    EXPECT_EQ(gain->normalized(), 0.75f);

    // A fresh list shows that the flush before it emptied the queue, so no edit is reported twice.
    OutputEvents again;
    self->flush(nullptr, again.list());
    EXPECT_TRUE(again.events.empty());
}

TEST_F(ClapGestures, DragIsReportedByTheNextProcessCall) {
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
    drag_gain();
    StereoBuffers buffers(128, 0.5f);
    OutputEvents out;
    buffers.process.out_events = out.list();
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    expect_drag_reported(out, 0);
    EXPECT_EQ(gain->normalized(), 0.75f);
    // All 480 steps, 10 ms at 48000 Hz, are still left after 128 processed frames, so none of
    // those frames used up a step.
    EXPECT_EQ(gain->smoother().steps_left(), 480);  // applied after the sub-block, as a ramp
}

TEST_F(ClapGestures, FullQueueDropsEditsButStillAsksForFlush) {
    // Ten edits more than the queue holds: they yield no event, yet still count as flush requests.
    for (std::size_t i = 0; i < PARAM_EDIT_QUEUE_CAPACITY + 10; ++i) self->set_normalized(*gain, 0.25f);
    EXPECT_EQ(host.flush_requests, static_cast<int>(PARAM_EDIT_QUEUE_CAPACITY + 10));
    OutputEvents out;
    self->flush(nullptr, out.list());
    EXPECT_EQ(out.events.size(), PARAM_EDIT_QUEUE_CAPACITY);
}

TEST_F(ClapGestures, WithoutHostParamsEditsQueueWithoutFlushRequests) {
    TestHost bare;
    // Cleared before the plug-in exists, so a lookup of the params extension gets null whenever it
    // happens.
    bare.offer_params = false;
    const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    const clap_plugin* other = factory->create_plugin(factory, &bare.host, "com.tarnwick.tarnwick");
    ASSERT_TRUE(other->init(other));
    ClapPlugin& instance = *ClapPlugin::from(other);
    instance.set_normalized(instance.core().params()->gain, 1.0f);
    EXPECT_EQ(bare.flush_requests, 0);
    OutputEvents out;
    instance.flush(nullptr, out.list());
    EXPECT_EQ(out.events.size(), 1u);
    // The plug-in was given the address of the local bare, so it has to go first; TearDown
    // destroys only the fixture's own instance.
    other->destroy(other);
}

}  // namespace
