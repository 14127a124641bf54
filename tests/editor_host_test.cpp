// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor end to end through the built module, loaded with dlopen as hosts
// load it: CLAP's clap.gui driven by the host's timer and fd callbacks, and
// VST3's IPlugView driven by the frame's run loop. Each test embeds the editor
// in a parent X window on the process's own Xvfb (editor_host_fixture.h).
// The first CLAP picture is saved as editor_clap_first_frame.png in the build tree.
#include "clap_test_host.h"
#include "picture_png.h"
#include "vst3_test_host.h"
#include "xvfb_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

// Last: Xlib's macros clash with names in the headers above.
#include "clap_editor_fixture.h"
#include "editor_host_fixture.h"

namespace {

namespace fs = std::filesystem;
// googletest takes ownership of the environment and runs its SetUp before the first test, so the
// registration, a side effect of this initializer, must happen before main starts the tests.
const auto* const XVFB = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Both halves of the file use these ids, as clap_id and as ParamID, so a parameter must keep one
// id across the two plug-in formats.
constexpr std::uint32_t GAIN = 3165055;
constexpr std::uint32_t CLIP_AMOUNT = 858542119;
constexpr std::uint32_t SOFTNESS = 1319065985;

// --- CLAP ------------------------------------------------------------------

class ClapEditor : public ClapEditorFixture {
protected:
    void loop_iteration() override {
        // The base iteration goes first, so a flush requested while it runs is answered here
        // straight away. exchange(0) takes all pending requests in one step: several of them lead
        // to a single flush.
        ClapEditorFixture::loop_iteration();
        // A host that answers request_flush on its next loop iteration.
        if (flush_each_iteration_ && host_.flush_requests.exchange(0) > 0)
            params_->flush(plugin_, nullptr, flushed_.list());
    }

    // CLAP's order is create, then set_parent. show() is not called, as the tests expect painting
    // to begin once there is a parent. If set_parent fails, the gui stays created.
    [[nodiscard]] bool open() {
        if (!gui_->create(plugin_, CLAP_WINDOW_API_X11, false)) return false;
        clap_window window{};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent_;
        return gui_->set_parent(plugin_, &window);
    }

    // Reads the parameter as the plug-in reports it, not as the knob draws it, so a test can tell
    // the two apart during a drag.
    double gain() {
        double value = -1.0;
        EXPECT_TRUE(params_->get_value(plugin_, GAIN, &value));
        return value;
    }

    // A value from the host's side, as a flush outside processing brings it.
    void host_sets(clap_id id, double value) {
        // Whatever the plug-in sends back in this flush is discarded with `out`, a queued gesture
        // included. The callers have no drag pending.
        InputEvents events;
        events.param_value(0, id, value);
        OutputEvents out;
        params_->flush(plugin_, events.list(), out.list());
    }

    // One block of a loud sine on the audio thread.
    void process_audio(float amplitude = 1.5f) {
        // Activated by the first block only, and left active for later ones. The flag is set after
        // the ASSERT, so a failed activation is not taken for a successful one. The maximum of
        // 4096 frames must cover the block below.
        if (!activated_) {
            ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 4096));
            activated_ = true;
        }
        StereoBuffers block(4096, 0.0f);
        block.fill_sine(amplitude, 0.02f);
        EXPECT_TRUE(process_on_audio_thread(plugin_, block));
    }

    // While this is off, flush requests only add up in the host's counter and the drag's events
    // wait in the plug-in until the test flushes them itself.
    bool flush_each_iteration_ = false;
    // Gathers the output of each flush over a whole drag, so the first and last entries are the
    // gesture's begin and end.
    OutputEvents flushed_;
};

TEST_F(ClapEditor, AnswersBeforeOpening) {
    EXPECT_TRUE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui_->get_preferred_api(plugin_, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);

    EXPECT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
    // One gui per plug-in instance: a second create is refused while the first still exists.
    EXPECT_FALSE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The scale is accepted while there is no parent and multiplies the reported size at once: 260
    // × 360 at 2.0 gives 520 × 720. Once a parent is set the same call is refused, as the next
    // test checks.
    EXPECT_TRUE(gui_->set_scale(plugin_, 2.0));
    ASSERT_TRUE(gui_->get_size(plugin_, &width, &height));
    EXPECT_EQ(width, 520u);
    EXPECT_EQ(height, 720u);
    EXPECT_TRUE(gui_->set_scale(plugin_, 1.0));
    ASSERT_TRUE(gui_->get_size(plugin_, &width, &height));
    EXPECT_EQ(width, 260u);
    EXPECT_EQ(height, 360u);
    // The host may not resize the editor, yet adjust_size accepts a proposal and hands it back
    // unchanged, neither clamped nor replaced by 260 × 360.
    EXPECT_FALSE(gui_->can_resize(plugin_));
    EXPECT_FALSE(gui_->set_size(plugin_, 300, 400));
    width = 300;
    height = 400;
    EXPECT_TRUE(gui_->adjust_size(plugin_, &width, &height));
    EXPECT_EQ(width, 300u);
    EXPECT_EQ(height, 400u);
    // Registration belongs to set_parent: create alone leaves nothing in the host, and destroy
    // must also work on a gui that never had a parent.
    EXPECT_TRUE(host_.timers.empty()) << "no timer before a parent";
    EXPECT_TRUE(host_.fds.empty());
    gui_->destroy(plugin_);
}

// Follows one drag through its stages with a host that does not react: the knob moves, the
// parameter stays, the events wait. Only the explicit flush further down reports the gesture and
// applies its value.
TEST_F(ClapEditor, PaintsInTheParentAndADragReachesTheHostAtTheFlush) {
    ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
    clap_window window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent_;
    ASSERT_TRUE(gui_->set_parent(plugin_, &window));
    ASSERT_EQ(host_.timers.size(), 1u);
    // The period equals the sleep in run_loop, so one loop iteration stands for one frame.
    EXPECT_EQ(host_.timers.begin()->second, 15u);
    ASSERT_EQ(host_.fds.size(), 1u);
    EXPECT_GE(host_.fds.begin()->first, 0);
    EXPECT_EQ(host_.fds.begin()->second, CLAP_POSIX_FD_READ);
    EXPECT_FALSE(gui_->set_parent(plugin_, &window)) << "a second parent while open";

    // Thirty iterations take at least 450 ms, time for the first picture to settle. It is saved
    // before it is compared, so a picture that does not match can still be looked at.
    run_loop(30);
    const Picture first = read_editor();
    const fs::path png = fs::path(TARNWICK_TEST_OUTPUT_DIR) / "editor_clap_first_frame.png";
    EXPECT_TRUE(write_png(first, png)) << png;
    expect_default_picture(first);
    EXPECT_FALSE(gui_->set_scale(plugin_, 2.0)) << "refused while open";
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(gui_->get_size(plugin_, &width, &height));
    EXPECT_EQ(width, 260u);
    EXPECT_EQ(height, 360u);

    // The host neither flushes nor processes: the knob shows the drag while it
    // lasts and the parameter's own value again after the release.
    const double before = gain();
    // 0.62 lies between the Gain before the drag and the Gain after it. The sampled spot, about 12
    // px right of the knob's centre and 21 px above it, stays darker than 80 below that value and
    // is lit by the arc once the knob passes it.
    EXPECT_LT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), TRACK_GREY + 20);
    // The callback runs with the button still down, the one moment when the picture and the
    // parameter must disagree.
    drag_gain_up([&] {
        EXPECT_EQ(gain(), before);
        EXPECT_GT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), 200) << "the knob did not follow the drag";
    });
    EXPECT_GT(host_.flush_requests.load(), 0);
    EXPECT_EQ(gain(), before) << "applied before the host's flush";
    EXPECT_LT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), TRACK_GREY + 20)
        << "after the release the knob still shows a value the parameter never took";

    OutputEvents out;
    params_->flush(plugin_, nullptr, out.list());
    // A begin, at least one value and an end make three. The check also guards what follows:
    // front(), back() and the index size() - 2, which with three events is 1, the only value.
    ASSERT_GE(out.events.size(), 3u);
    EXPECT_EQ(out.events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (std::size_t i = 0; i < out.events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.events[i].id, GAIN);
        if (i > 0 && i + 1 < out.events.size()) {
            EXPECT_EQ(out.events[i].type, CLAP_EVENT_PARAM_VALUE);
        }
    }
    // The gesture's outcome: the last value reported, 40 px up from where it started.
    const double last_value = out.events[out.events.size() - 2].value;
    // Compared exactly: the flush must apply the very value it reports to the host.
    EXPECT_EQ(gain(), last_value);
    EXPECT_GT(gain(), before) << "the drag left the gain where it was";
    run_loop(2);
    EXPECT_GT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), 150) << "the flushed value is not shown";
    gui_->destroy(plugin_);
}

// Runs on one open editor, so the changes add up and each comparison starts from the picture the
// previous one left. The idle checks at both ends show that painting stops again after the
// changes.
TEST_F(ClapEditor, ShowsNewAudioAndHostChangesWithinTwoFramesAndIdlesOtherwise) {
    ASSERT_TRUE(open());
    expect_idle_second();
    {
        SCOPED_TRACE("audio");
        expect_two_frames_show([&] { process_audio(); }, {SCOPE_AREA});
    }
    struct Case {
        clap_id id;
        double value;
        // An initializer_list does not own its elements. The areas live as long as `cases` because
        // they are written in its own braced initializer; a list assigned to a Case later would
        // dangle.
        std::initializer_list<PictureArea> shown;
    };
    // Each entry names the complete set of regions allowed to change: the knob, plus the curve for
    // softness or the scope for the clip amount. The regions of one entry must not overlap, since
    // their differing pixels are summed and compared with the whole window's count.
    const Case cases[] = {{GAIN, 0.8, {GAIN_AREA}},
                          {SOFTNESS, 0.0, {SOFTNESS_AREA, CURVE_AREA}},
                          {CLIP_AMOUNT, 0.6, {CLIP_AMOUNT_AREA, SCOPE_AREA}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        expect_two_frames_show([&] { host_sets(c.id, c.value); }, c.shown);
    }
    expect_idle_second();
    gui_->destroy(plugin_);
}

TEST_F(ClapEditor, RestsWhileTheParentIsUnmappedAndShowsThePresentWhenMapped) {
    ASSERT_TRUE(open());
    // The amplitude falls from 1.5 at block 0 to 1.11 at block 39, so the scope differs in each
    // frame. The Gain of 0.8 is past the 0.62 at which the helper samples the knob.
    expect_rest_while_parent_unmapped([&](int i) { process_audio(changing_amplitude(i)); },
                                      [&] { host_sets(GAIN, 0.8); });
    gui_->destroy(plugin_);
}

TEST_F(ClapEditor, HideUnmapsTheWindowAndShowMapsItAndPaints) {
    ASSERT_TRUE(open());
    run_loop(5);
    // IsUnmapped speaks of the editor's own window; with only an ancestor unmapped it would be
    // IsUnviewable. The parent stays mapped here, so the state shows what hide and show did. at(0)
    // throws if the window is gone instead of reading past the end.
    const auto map_state = [&] {
        XWindowAttributes attributes{};
        EXPECT_NE(XGetWindowAttributes(display_, children().at(0), &attributes), 0);
        return attributes.map_state;
    };
    EXPECT_TRUE(gui_->hide(plugin_));
    run_loop(2);
    EXPECT_EQ(map_state(), IsUnmapped) << "hidden, the window still shows";
    // Set while there is nothing to paint on, so the picture after show must come from the present
    // value and not from the last frame before hide.
    host_sets(GAIN, 0.8);
    run_loop(3);
    EXPECT_TRUE(gui_->show(plugin_));
    run_loop(2);
    EXPECT_EQ(map_state(), IsViewable);
    EXPECT_GT(knob_track_brightness(read_editor(), GAIN_KNOB, 0.62f), 150)
        << "two frames after show, the Gain set while hidden is not shown";
    gui_->destroy(plugin_);
}

TEST_F(ClapEditor, ADragFlushedAsItGoesRaisesTheGainStepByStep) {
    flush_each_iteration_ = true;
    ASSERT_TRUE(open());
    run_loop(10);
    const double before = gain();
    drag_gain_up();
    const auto& events = flushed_.events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    double last = before;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].id, GAIN);
        // The begin and end events carry no value to compare. The first value is held against the
        // Gain before the drag and each later one against its predecessor; equal neighbours are
        // allowed.
        if (i == 0 || i + 1 == events.size()) continue;
        EXPECT_EQ(events[i].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_GE(events[i].value, last) << "dragging up never lowers the gain";
        last = events[i].value;
    }
    // 40 px at 0.005 per pixel.
    EXPECT_NEAR(gain() - before, 0.2, 0.02);
    gui_->destroy(plugin_);
}

TEST_F(ClapEditor, ReopensAndUnregistersOnDestroy) {
    ASSERT_TRUE(open());
    run_loop(5);
    const auto first_timer = host_.timers;
    // No loop iteration runs between destroy and the checks: destroy itself must unregister the
    // timer and the fd, and the window must already be gone at the server, which the test asks
    // over its own connection.
    gui_->destroy(plugin_);
    EXPECT_TRUE(host_.timers.empty());
    EXPECT_TRUE(host_.fds.empty());
    EXPECT_TRUE(children().empty());

    ASSERT_TRUE(open());
    ASSERT_EQ(host_.timers.size(), 1u);
    EXPECT_EQ(host_.fds.size(), 1u);
    run_loop(20);
    expect_default_picture(read_editor());

    gui_->destroy(plugin_);
    EXPECT_TRUE(host_.timers.empty()) << "the timer is still registered";
    EXPECT_TRUE(host_.fds.empty()) << "the fd is still registered";
    EXPECT_TRUE(children().empty());
    // Opening at the default size, even twice, must not ask the host for a resize.
    EXPECT_TRUE(host_.resize_requests.empty());
}

TEST_F(ClapEditor, AStateLoadWhileOpenAsksTheHostToResize) {
    ASSERT_TRUE(open());
    run_loop(2);
    const auto* state = static_cast<const clap_plugin_state*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    ASSERT_NE(state, nullptr);
    const std::string document = R"({"params":{"gain":{"f32":0.0}},)"
                                 R"("fields":{"editor-state":"{\"size\":{\"width\":400.0,\"height\":500.0}}"}})";
    std::string bytes;
    // The state begins with the document's length as eight bytes, lowest first. The 105 characters
    // here give one byte 0x69 and seven zero bytes.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((document.size() >> (8 * i)) & 0xFF));
    InputStream in(bytes + document);
    ASSERT_TRUE(state->load(plugin_, &in.stream));
    // The test calls this in the host's place, then runs frames, so the request may come from
    // either. Exactly one must arrive.
    plugin_->on_main_thread(plugin_);
    run_loop(2);
    ASSERT_EQ(host_.resize_requests.size(), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(host_.resize_requests[0], (TestHost::Size{400, 500}));
    gui_->destroy(plugin_);
}

// --- VST3 ------------------------------------------------------------------

using namespace vst3;
using namespace vst3_test;

constexpr Iid CLASS_ID = make_tuid(0x7461726E, 0x7769636B, 0x70657270, 0x6C756769);

// Loaded on the first call and shared by the VST3 tests for the rest of the process. Check error()
// before using factory(), as SetUp does.
const Vst3Module& vst3_module() {
    static const Vst3Module loaded(TARNWICK_MODULE_PATH);
    return loaded;
}

// Plays the VST3 host and keeps count of references. Component and controller are two interfaces
// of one object, each pointer holding its own reference, and TearDown checks that the plug-in
// gives back what it took from the host's objects.
class Vst3Editor : public ParentWindowFixture {
protected:
    void SetUp() override {
        ParentWindowFixture::SetUp();
        ASSERT_EQ(vst3_module().error(), "");
        void* obj = nullptr;
        ASSERT_EQ(vst3_module().factory()->createInstance(CLASS_ID, IComponent::iid, &obj), kResultOk);
        component_ = static_cast<IComponent*>(obj);
        ASSERT_EQ(component_->initialize(&context_), kResultOk);
        obj = nullptr;
        ASSERT_EQ(component_->queryInterface(IEditController::iid, &obj), kResultOk);
        controller_ = static_cast<IEditController*>(obj);
        ASSERT_EQ(controller_->setComponentHandler(&handler_), kResultOk);
    }
    void TearDown() override {
        // Runs even when SetUp stopped halfway, hence the null checks. The view goes first, which
        // returns its reference to the frame. The controller's release must leave a count above
        // zero, because component_ still holds the same object, and only the component's release
        // brings it to zero. The X parent is destroyed last.
        if (view_) {
            EXPECT_EQ(view_->release(), 0u);
            view_ = nullptr;
        }
        EXPECT_EQ(frame_.refs(), 1u);
        if (controller_) {
            EXPECT_EQ(controller_->setComponentHandler(nullptr), kResultOk);
            EXPECT_EQ(handler_.refs(), 1u);
            EXPECT_GT(controller_->release(), 0u);
        }
        if (component_) {
            EXPECT_EQ(component_->terminate(), kResultOk);
            EXPECT_EQ(component_->release(), 0u);
        }
        EXPECT_EQ(context_.refs(), 1u);
        ParentWindowFixture::TearDown();
    }

    void loop_iteration() override {
        // The loops walk copies, since a callback may register or unregister handlers and so
        // change the frame's own lists.
        const auto timers = frame_.timers;
        for (const auto& timer : timers) timer.handler->onTimer();
        const auto handlers = frame_.event_handlers;
        for (const auto& handler : handlers) {
            if (readable(handler.fd)) handler.handler->onFDIsSet(handler.fd);
        }
    }

    tresult attach() {
        // The X11 window id itself travels as the pointer's value; it is not the address of a
        // variable.
        return view_->attached(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent_)),
                               kPlatformTypeX11EmbedWindowID);
    }

    // One block of a loud sine on the audio thread, processing switched on
    // only around it.
    void process_audio(float amplitude = 1.5f) {
        void* obj = nullptr;
        ASSERT_EQ(component_->queryInterface(IAudioProcessor::iid, &obj), kResultOk);
        auto* processor = static_cast<IAudioProcessor*>(obj);
        // setupProcessing needs an inactive component, so each call goes through the full cycle
        // and ends with setActive(0), ready for the next block. The join keeps that deactivation
        // from overlapping process().
        ProcessSetup setup = realtime_setup(4096);
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
        EXPECT_EQ(component_->setActive(1), kResultOk);
        std::thread audio([&] {
            EXPECT_EQ(processor->setProcessing(1), kResultOk);
            StereoBlock block(4096, 0.0f);
            // At 0.02 radians a sample one period is about 314 samples, so the block holds some 13
            // periods. The default peak of 1.5 is above full scale.
            for (std::size_t i = 0; i < block.in_left.size(); ++i) {
                block.in_left[i] = block.in_right[i] = amplitude * std::sin(static_cast<float>(i) * 0.02f);
            }
            EXPECT_EQ(processor->process(block.data), kResultOk);
            EXPECT_EQ(processor->setProcessing(0), kResultOk);
        });
        audio.join();
        EXPECT_EQ(component_->setActive(0), kResultOk);
        // Returns the reference from queryInterface; without this the component's last release in
        // TearDown would not reach zero.
        processor->release();
    }

    HostContext context_;
    ComponentHandler handler_;
    PlugFrame frame_;
    IComponent* component_ = nullptr;
    IEditController* controller_ = nullptr;
    IPlugView* view_ = nullptr;
};

TEST_F(Vst3Editor, AttachesPaintsTakesADragAndDetaches) {
    EXPECT_EQ(controller_->createView("other"), nullptr);
    view_ = controller_->createView(ViewType::kEditor);
    ASSERT_NE(view_, nullptr);
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view_->setFrame(&frame_), kResultOk);
    // One reference is the fixture's own, the other the view's, taken by setFrame.
    EXPECT_EQ(frame_.refs(), 2u);
    ViewRect rect{};
    ASSERT_EQ(view_->getSize(&rect), kResultOk);
    EXPECT_EQ(rect.getWidth(), 260);
    EXPECT_EQ(rect.getHeight(), 360);
    EXPECT_EQ(view_->canResize(), kResultFalse);
    ViewRect proposal{0, 0, 500, 600};
    EXPECT_EQ(view_->onSize(&proposal), kResultFalse);
    ASSERT_EQ(view_->checkSizeConstraint(&proposal), kResultOk);
    EXPECT_EQ(proposal.getWidth(), 500);
    EXPECT_EQ(proposal.getHeight(), 600);
    EXPECT_EQ(view_->checkSizeConstraint(nullptr), kInvalidArgument);

    ASSERT_EQ(attach(), kResultOk);
    ASSERT_EQ(frame_.timers.size(), 1u);
    EXPECT_EQ(frame_.timers[0].milliseconds, 15u);
    ASSERT_EQ(frame_.event_handlers.size(), 1u);
    EXPECT_GE(frame_.event_handlers[0].fd, 0);
    run_loop(30);
    expect_default_picture(read_editor());

    void* obj = nullptr;
    ASSERT_EQ(view_->queryInterface(IPlugViewContentScaleSupport::iid, &obj), kResultOk);
    auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultFalse) << "refused while attached";
    // The scale interface counts on the view itself, so keeping it would make the view's final
    // release return more than zero.
    scale->release();

    const ParamValue before = controller_->getParamNormalized(GAIN);
    drag_gain_up();
    ASSERT_GE(handler_.calls.size(), 3u);
    // Begin and end calls have no value and are recorded with 0.0; the calls between them must all
    // be edits.
    EXPECT_EQ(handler_.calls.front(), (HandlerCall{HandlerCall::BEGIN, GAIN, 0.0}));
    EXPECT_EQ(handler_.calls.back(), (HandlerCall{HandlerCall::END, GAIN, 0.0}));
    ParamValue last = before;
    for (std::size_t i = 1; i + 1 < handler_.calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handler_.calls[i].kind, HandlerCall::PERFORM);
        EXPECT_EQ(handler_.calls[i].id, GAIN);
        EXPECT_GE(handler_.calls[i].value, last) << "dragging up never lowers the gain";
        last = handler_.calls[i].value;
    }
    const ParamValue after = controller_->getParamNormalized(GAIN);
    EXPECT_GT(after, before);
    // The controller must already hold the last edit, with no flush as in CLAP. The tolerance
    // leaves room for rounding between float and double.
    EXPECT_NEAR(after, last, 1e-6);

    EXPECT_EQ(view_->removed(), kResultOk);
    EXPECT_TRUE(frame_.timers.empty());
    EXPECT_TRUE(frame_.event_handlers.empty());
    EXPECT_TRUE(children().empty());
    // removed() drops the timer, the fd handler and the window, but not the frame given by
    // setFrame; that reference goes with the view's release. A second removed() is refused.
    EXPECT_EQ(frame_.refs(), 2u) << "the view keeps only its frame";
    EXPECT_EQ(view_->removed(), kResultFalse);
    EXPECT_EQ(view_->release(), 0u);
    // Cleared so that TearDown does not release the view again.
    view_ = nullptr;
    EXPECT_EQ(frame_.refs(), 1u);
}

TEST_F(Vst3Editor, ShowsNewAudioAndHostChangesWithinTwoFramesAndIdlesOtherwise) {
    view_ = controller_->createView(ViewType::kEditor);
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(view_->setFrame(&frame_), kResultOk);
    ASSERT_EQ(attach(), kResultOk);
    expect_idle_second();
    {
        SCOPED_TRACE("audio");
        expect_two_frames_show([&] { process_audio(); }, {SCOPE_AREA});
    }
    struct Case {
        ParamID id;
        ParamValue value;
        std::initializer_list<PictureArea> shown;
    };
    const Case cases[] = {{GAIN, 0.8, {GAIN_AREA}},
                          {SOFTNESS, 0.0, {SOFTNESS_AREA, CURVE_AREA}},
                          {CLIP_AMOUNT, 0.6, {CLIP_AMOUNT_AREA, SCOPE_AREA}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The value goes in through the controller, with no processing running, and must still
        // reach the open editor within two frames.
        expect_two_frames_show([&] { EXPECT_EQ(controller_->setParamNormalized(c.id, c.value), kResultOk); }, c.shown);
    }
    expect_idle_second();
    EXPECT_EQ(view_->removed(), kResultOk);
}

TEST_F(Vst3Editor, RestsWhileTheParentIsUnmappedAndShowsThePresentWhenMapped) {
    view_ = controller_->createView(ViewType::kEditor);
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(view_->setFrame(&frame_), kResultOk);
    ASSERT_EQ(attach(), kResultOk);
    expect_rest_while_parent_unmapped([&](int i) { process_audio(changing_amplitude(i)); },
                                      [&] { EXPECT_EQ(controller_->setParamNormalized(GAIN, 0.8), kResultOk); });
    EXPECT_EQ(view_->removed(), kResultOk);
}

TEST_F(Vst3Editor, AStateLoadWhileAttachedResizesTheFrame) {
    view_ = controller_->createView(ViewType::kEditor);
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(view_->setFrame(&frame_), kResultOk);
    ASSERT_EQ(attach(), kResultOk);
    run_loop(2);
    // Attaching at the default size causes no resize, so the single entry checked below can only
    // come from the state load.
    EXPECT_TRUE(frame_.resizes.empty());

    MemoryStream state(R"({"params":{"gain":{"f32":0.0}},)"
                       R"("fields":{"editor-state":"{\"size\":{\"width\":400.0,\"height\":500.0}}"}})");
    // The state enters through the component while the view came from the controller; the stored
    // size of 400 × 500 has to reach the frame as a resize for this very view.
    ASSERT_EQ(component_->setState(&state), kResultOk);
    run_loop(2);
    ASSERT_EQ(frame_.resizes.size(), 1u);
    EXPECT_EQ(frame_.resizes[0].view, view_);
    EXPECT_EQ(frame_.resizes[0].rect.getWidth(), 400);
    EXPECT_EQ(frame_.resizes[0].rect.getHeight(), 500);

    EXPECT_EQ(view_->removed(), kResultOk);
    EXPECT_TRUE(frame_.timers.empty());
    EXPECT_TRUE(frame_.event_handlers.empty());
}

}  // namespace
