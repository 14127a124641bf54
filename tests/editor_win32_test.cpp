// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The editor on Windows as hosts open it: through "clap.gui" with the "win32"
// API and through IPlugView with "HWND", inside a top-level window of the
// test's own. The editor window runs its frames from its own timer, so the
// test pumps messages as a host's message loop does, and input arrives as the
// mouse messages Windows would send.
//
// The glue is linked in, so the test can watch each paint: under Wine a child
// OpenGL window is not shown on the screen, so its picture is read with
// glReadPixels before the buffers are swapped.
#include "clap_test_host.h"
#include "default_editor_picture.h"
#include "gl_read_back.h"
#include "vst3_test_host.h"

#include "host/clap/clap_gui.h"
#include "host/clap/clap_plugin.h"
#include "host/vst3/abi/factory.h"
#include "host/vst3/vst3_plugin.h"
#include "host/vst3/vst3_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>

// A host would look this entry point up in the loaded module; here it is resolved when the test is
// linked.
extern "C" vst3::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

using namespace std::chrono_literals;

// The same number identifies the gain in the CLAP and the VST3 tests.
constexpr std::uint32_t GAIN = 3165055;
constexpr char PLUGIN_ID[] = "com.tarnwick.tarnwick";
constexpr int DRAG_STEP = 8;
constexpr int DRAG_STEPS = 5;  // 40 px up
constexpr auto FIRST_PAINT_TIMEOUT = 20s;

// The parent leaves every message to the default handling, so whatever the editor does comes from
// its own window.
LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcW(window, message, w, l);
}

// A host's top-level window, and its message loop.
class Win32Parent : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs once per test, but a class name can be registered only once per process, so
        // the result is kept in a static.
        static const ATOM window_class = [] {
            WNDCLASSEXW description{};
            description.cbSize = sizeof(description);
            description.lpfnWndProc = parent_procedure;
            description.hInstance = GetModuleHandleW(nullptr);
            description.lpszClassName = L"tarnwick test host";
            return RegisterClassExW(&description);
        }();
        ASSERT_NE(window_class, 0);
        // WS_CLIPCHILDREN keeps the parent from painting over the area its child covers.
        parent_ = CreateWindowExW(0, L"tarnwick test host", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                  0, 0, 640, 520, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        pump_for(30ms);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed, so the window may not exist.
        // Destroying it takes any child still inside with it, and the pump afterwards delivers the
        // messages this leaves in the queue.
        if (parent_) DestroyWindow(parent_);
        pump_for(0ms);
    }

    static void pump_once() {
        MSG message;
        // A null window handle takes messages for every window of this thread, so the editor's
        // timer and the plug-in's message window are served too.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    static void pump_for(std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        // The body runs before the clock is checked, so even a duration of zero empties the queue
        // once.
        do {
            pump_once();
            Sleep(2);
        } while (std::chrono::steady_clock::now() < end);
    }
    static bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The condition is tested again after the last pump and before the clock, so something
        // that comes true at the deadline still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump_once();
            Sleep(2);
        }
        return true;
    }

    // Pumps messages until `handle` has run `count` more frames; false after 5 s.
    static bool frames_run(EditorWindowHandle& handle, std::uint64_t count) {
        // Frames without a paint count as well, which lets the tests wait for an idle or hidden
        // editor.
        const std::uint64_t start = handle.frame_count();
        return pump_until([&] { return handle.frame_count() >= start + count; }, 5s);
    }

    // The editor: the parent's only child window.
    [[nodiscard]] HWND editor_window() const {
        // GW_CHILD gives the first child and GW_HWNDNEXT its next sibling, so a null sibling
        // proves that it is alone. The result is null when there is no editor, which callers
        // check.
        HWND child = GetWindow(parent_, GW_CHILD);
        EXPECT_TRUE(child == nullptr || GetWindow(child, GW_HWNDNEXT) == nullptr) << "more than one child window";
        return child;
    }

    // Watches `handle`'s paints and returns the first picture painted from now on.
    std::optional<Picture> first_picture(EditorWindowHandle& handle) {
        std::optional<Picture> first;
        // The observer refers to the local picture, so it has to be removed before this function
        // returns. Later paints leave the first picture alone, and after a timeout the result is
        // empty.
        handle.set_paint_observer([&](PixelSize size) {
            if (!first) first = read_back(size);
        });
        pump_until([&] { return first.has_value(); }, FIRST_PAINT_TIMEOUT);
        handle.set_paint_observer(nullptr);
        return first;
    }

    static void send_mouse(HWND window, UINT message, WPARAM buttons, Point at) {
        // The position is in client coordinates, packed into two 16-bit halves. Pumping after each
        // message gives the editor frames between two events, so that a press, a move and a
        // release are not all handed over before a frame can see them.
        PostMessageW(window, message, buttons, MAKELPARAM(at.x, at.y));
        pump_for(40ms);  // a couple of frames
    }

    // Press on the Gain knob, move up 40 px in steps, release.
    void drag_gain_up() {
        HWND editor = editor_window();
        // A fatal assertion leaves only this helper, so a test goes on afterwards and fails on the
        // missing parameter events.
        ASSERT_NE(editor, nullptr);
        // The pointer arrives over the knob before the button goes down, as it would with a real
        // mouse. The release is sent from the last position of the drag, 40 pixels up.
        send_mouse(editor, WM_MOUSEMOVE, 0, GAIN_KNOB);
        send_mouse(editor, WM_LBUTTONDOWN, MK_LBUTTON, GAIN_KNOB);
        for (int step = 1; step <= DRAG_STEPS; ++step)
            send_mouse(editor, WM_MOUSEMOVE, MK_LBUTTON, {GAIN_KNOB.x, GAIN_KNOB.y - DRAG_STEP * step});
        send_mouse(editor, WM_LBUTTONUP, 0, {GAIN_KNOB.x, GAIN_KNOB.y - DRAG_STEP * DRAG_STEPS});
    }

    static void expect_client_size(HWND window, int width, int height) {
        RECT client{};
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right - client.left, width);
        EXPECT_EQ(client.bottom - client.top, height);
    }

    HWND parent_ = nullptr;
};

// --- CLAP ------------------------------------------------------------------

class ClapEditorWin32 : public Win32Parent {
protected:
    void SetUp() override {
        Win32Parent::SetUp();
        const auto* factory = static_cast<const clap_plugin_factory*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
        ASSERT_NE(factory, nullptr);
        plugin_ = factory->create_plugin(factory, &host_.host, PLUGIN_ID);
        ASSERT_NE(plugin_, nullptr);
        // CLAP allows extensions to be asked for only once init has succeeded, so it comes before
        // both lookups.
        ASSERT_TRUE(plugin_->init(plugin_));
        gui_ = static_cast<const clap_plugin_gui*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
        params_ = static_cast<const clap_plugin_params*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
        ASSERT_NE(gui_, nullptr);
        ASSERT_NE(params_, nullptr);
    }
    void TearDown() override {
        // The plug-in goes first, while the parent window that may still hold its editor exists.
        if (plugin_) plugin_->destroy(plugin_);
        Win32Parent::TearDown();
    }

    double gain() {
        double value = -1.0;
        EXPECT_TRUE(params_->get_value(plugin_, GAIN, &value));
        return value;
    }

    // Opens the editor in the parent through clap.gui; an empty handle if that failed.
    EditorWindowHandle& open_in_parent() {
        EXPECT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false));
        clap_window window{};
        window.api = CLAP_WINDOW_API_WIN32;
        window.win32 = parent_;
        EXPECT_TRUE(gui_->set_parent(plugin_, &window));
        // The handle belongs to the plug-in, so the reference must not be used after the plug-in
        // is destroyed.
        return ClapPlugin::from(plugin_)->gui().window();
    }

    // The plug-in is given a pointer into this object, which therefore has to live until TearDown
    // has destroyed the plug-in.
    TestHost host_;
    const clap_plugin* plugin_ = nullptr;
    const clap_plugin_gui* gui_ = nullptr;
    const clap_plugin_params* params_ = nullptr;
};

TEST_F(ClapEditorWin32, OffersOnlyTheEmbeddedWin32Api) {
    EXPECT_TRUE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_WIN32, true));
    EXPECT_FALSE(gui_->is_api_supported(plugin_, CLAP_WINDOW_API_X11, false));
    const char* api = nullptr;
    // Starts as true so that the false expected below has to come from the call.
    bool floating = true;
    ASSERT_TRUE(gui_->get_preferred_api(plugin_, &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_WIN32);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui_->create(plugin_, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ(plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT), nullptr);
}

TEST_F(ClapEditorWin32, PaintsInTheParentTakesADragAndCloses) {
    ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false));
    clap_window window{};
    // The window handle is valid, so the name of the API is the one reason left to refuse it. The
    // refusal must not use up the parent slot, as the next call has to succeed.
    window.api = CLAP_WINDOW_API_X11;
    window.win32 = parent_;
    EXPECT_FALSE(gui_->set_parent(plugin_, &window)) << "the other platform's API";
    window.api = CLAP_WINDOW_API_WIN32;
    ASSERT_TRUE(gui_->set_parent(plugin_, &window));
    EXPECT_FALSE(gui_->set_parent(plugin_, &window)) << "a second parent while open";
    EXPECT_TRUE(host_.timers.empty()) << "the window runs its own frame timer";
    ASSERT_TRUE(gui_->show(plugin_));

    HWND editor = editor_window();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(GetParent(editor), parent_);
    expect_client_size(editor, 260, 360);

    const auto first = first_picture(ClapPlugin::from(plugin_)->gui().window());
    ASSERT_TRUE(first.has_value()) << "no frame painted";
    expect_default_picture(*first);

    const double before = gain();
    drag_gain_up();
    // The plug-in is not active here, so no process call can carry the edits out. It has to ask
    // the host for a flush, which the test then performs.
    EXPECT_GT(host_.flush_requests.load(), 0);
    OutputEvents out;
    params_->flush(plugin_, nullptr, out.list());
    // The least a drag can give is a begin, one value and an end.
    ASSERT_GE(out.events.size(), 3u);
    EXPECT_EQ(out.events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(out.events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& event : out.events) EXPECT_EQ(event.id, GAIN);
    // The last event ends the gesture, so the one before it holds the final value. The parameter
    // must equal it exactly.
    EXPECT_EQ(gain(), out.events[out.events.size() - 2].value);
    EXPECT_GT(gain(), before) << "the drag left the gain where it was";

    gui_->destroy(plugin_);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
}

// Pictures as the window paints them, and its frames, counted from here on.
class PaintLog {
public:
    explicit PaintLog(EditorWindowHandle& handle) : handle_(handle) {
        handle_.set_paint_observer([this](PixelSize size) { last = read_back(size); });
    }
    ~PaintLog() { handle_.set_paint_observer(nullptr); }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    std::optional<Picture> last;

private:
    // The handle lies in the plug-in, which TearDown destroys after the test body, so it outlasts
    // a log declared in a test.
    EditorWindowHandle& handle_;
};

// With the pointer outside: no paint for a second while nothing is new, and
// new audio or a value from the host painted within two frames.
TEST_F(ClapEditorWin32, ShowsNewAudioAndHostChangesWithinTwoFramesAndIdlesOtherwise) {
    EditorWindowHandle& handle = open_in_parent();
    ASSERT_TRUE(handle);
    PaintLog log(handle);
    ASSERT_TRUE(pump_until([&] { return log.last.has_value(); }, FIRST_PAINT_TIMEOUT));
    // Gives any paints that follow the opening time to finish, so that the count below starts from
    // rest.
    pump_for(300ms);
    const auto frames_after = [&](std::uint64_t count) { return frames_run(handle, count); };
    std::uint64_t paints = handle.paint_count();
    // 67 frames make up about a second, at roughly 15 ms a frame.
    ASSERT_TRUE(frames_after(67));
    EXPECT_EQ(handle.paint_count(), paints) << "painted with nothing new to show";

    Picture before = *log.last;
    ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 4096));
    StereoBuffers block(4096, 0.0f);
    block.fill_sine(1.5f, 0.02f);
    EXPECT_TRUE(process_on_audio_thread(plugin_, block));
    // Frames run only while messages are pumped, so no paint can slip in between the audio block
    // and this count.
    paints = handle.paint_count();
    ASSERT_TRUE(frames_after(2));
    EXPECT_GT(handle.paint_count(), paints);
    // The rectangle is the scope: 240 by 100 points from (10, 41).
    EXPECT_GT(before.differing(*log.last, 10, 41, 250, 141), 100) << "the scope";

    before = *log.last;
    InputEvents events;
    events.param_value(0, GAIN, 0.8);
    OutputEvents out;
    params_->flush(plugin_, events.list(), out.list());
    paints = handle.paint_count();
    ASSERT_TRUE(frames_after(2));
    EXPECT_GT(handle.paint_count(), paints);
    // The rectangle is the knob's 48 points plus a margin of 2 on each side, round the centre (50,
    // 196).
    EXPECT_GT(before.differing(*log.last, 24, 170, 76, 222), 20) << "the gain knob";
    // Equal counts for the whole window and for the knob's rectangle show that nothing outside the
    // knob changed.
    EXPECT_EQ(before.differing(*log.last, 0, 0, 260, 360), before.differing(*log.last, 24, 170, 76, 222));

    paints = handle.paint_count();
    ASSERT_TRUE(frames_after(67));
    EXPECT_EQ(handle.paint_count(), paints) << "painted with nothing new to show";
    gui_->destroy(plugin_);
    plugin_->deactivate(plugin_);
}

// Hidden, minimised or hidden by the host's hide call: frames go on without
// a paint; seen again, a paint within two frames shows the Gain set meanwhile.
TEST_F(ClapEditorWin32, RestsWhileItCannotBeSeenAndPaintsWithinTwoFramesWhenSeenAgain) {
    EditorWindowHandle& handle = open_in_parent();
    ASSERT_TRUE(handle);
    PaintLog log(handle);
    ASSERT_TRUE(pump_until([&] { return log.last.has_value(); }, FIRST_PAINT_TIMEOUT));
    const auto frames_after = [&](std::uint64_t count) { return frames_run(handle, count); };
    ASSERT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 4096));
    StereoBuffers block(4096, 0.0f);
    struct Case {
        const char* name;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"parent hidden", [&] { ShowWindow(parent_, SW_HIDE); }, [&] { ShowWindow(parent_, SW_SHOW); }},
        {"parent minimised", [&] { ShowWindow(parent_, SW_MINIMIZE); }, [&] { ShowWindow(parent_, SW_RESTORE); }},
        {"host's hide", [&] { EXPECT_TRUE(gui_->hide(plugin_)); }, [&] { EXPECT_TRUE(gui_->show(plugin_)); }},
    };
    // Only a starting point for the switching below, which gives 0.2, 0.8 and 0.2. Two cases in a
    // row thus differ, and the knob has to look different each time.
    double gain = 0.8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the paints caused by the case before finish, so that the picture taken next is the
        // settled one.
        ASSERT_TRUE(frames_after(3));
        const Picture seen = *log.last;
        c.hide();
        // Two frames pass before the counters are read, which leaves room for a last paint around
        // the hiding itself.
        ASSERT_TRUE(frames_after(2));
        const std::uint64_t paints = handle.paint_count();
        const std::uint64_t hidden = handle.hidden_frame_count();
        for (int i = 0; i < 5; ++i) {
            // The level falls from 1.5 to 1.1 over the five rounds, so there is new audio to show
            // each time.
            block.fill_sine(1.5f - 0.1f * static_cast<float>(i), 0.02f);
            EXPECT_TRUE(process_on_audio_thread(plugin_, block));
            ASSERT_TRUE(frames_after(2));
        }
        gain = gain > 0.5 ? 0.2 : 0.8;
        InputEvents events;
        events.param_value(0, GAIN, gain);
        OutputEvents out;
        params_->flush(plugin_, events.list(), out.list());
        ASSERT_TRUE(frames_after(3));
        EXPECT_EQ(handle.paint_count(), paints) << "painted while nobody could see it";
        // Five rounds of two frames and the three after the gain change make 13 frames, all of
        // which must be counted as hidden.
        EXPECT_GE(handle.hidden_frame_count(), hidden + 13);

        c.show();
        ASSERT_TRUE(frames_after(2));
        EXPECT_GT(handle.paint_count(), paints) << "no paint within two frames of being seen again";
        EXPECT_GT(seen.differing(*log.last, 24, 170, 76, 222), 20) << "the gain change is not shown";
    }
    gui_->destroy(plugin_);
    plugin_->deactivate(plugin_);
}

// Run at 144 DPI through run_at_wine_dpi.sh, as a CTest entry of its own: a
// host that sets no scale gets a window that follows the system DPI.
class SystemDpi144 : public ClapEditorWin32 {};

TEST_F(SystemDpi144, TheWindowGrowsByHalfAndDrawsAtOneAndAHalfPixelsPerPoint) {
    HDC screen = GetDC(nullptr);
    const int system_dpi = GetDeviceCaps(screen, LOGPIXELSX);
    // A device context from GetDC has to be given back, so this comes before the assertion that
    // may end the test.
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(system_dpi, 144) << "run this through run_at_wine_dpi.sh";

    ASSERT_TRUE(gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false));
    clap_window window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent_;
    ASSERT_TRUE(gui_->set_parent(plugin_, &window));
    HWND editor = editor_window();
    ASSERT_NE(editor, nullptr);
    // Windows counts 96 DPI as a scale of one, so 144 gives 1.5 and the 260 by 360 window becomes
    // 390 by 540.
    expect_client_size(editor, 390, 540);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ASSERT_TRUE(gui_->get_size(plugin_, &width, &height));
    EXPECT_EQ(width, 390u);
    EXPECT_EQ(height, 540u);
    EditorWindowHandle& handle = ClapPlugin::from(plugin_)->gui().window();
    EXPECT_EQ(handle.pixels_per_point(), 1.5f);

    const auto picture = first_picture(handle);
    ASSERT_TRUE(picture.has_value()) << "no frame painted";
    ASSERT_EQ(picture->width, 390);
    ASSERT_EQ(picture->height, 540);
    for (const auto& [x, y] : {Point{0, 0}, {389, 0}, {0, 539}, {389, 539}})
        EXPECT_TRUE(picture->black(x, y)) << x << "," << y;
    EXPECT_EQ(picture->lit(0, 497, 390, 540), 0) << "the strip below the content";
    // The default layout's areas, each 1.5 times as far from the corner and as large.
    EXPECT_EQ(picture->lit(26, 71, 366, 205), (366 - 26) * (205 - 71)) << "the scope area";
    for (const Point& knob : {GAIN_KNOB, CLIP_AMOUNT_KNOB, SOFTNESS_KNOB}) {
        const int x = knob.x * 3 / 2;
        const int y = knob.y * 3 / 2;
        // The right and bottom bounds are exclusive, so x - 6 to x + 7 spans 13 pixels with the
        // centre in the middle.
        EXPECT_EQ(picture->lit(x - 6, y - 6, x + 7, y + 7), 13 * 13) << x << "," << y;
    }
    gui_->destroy(plugin_);
}

// --- VST3 ------------------------------------------------------------------

using namespace vst3;
using namespace vst3_test;

// Component and controller are two interfaces of one object with a shared reference count.
// TearDown relies on this: the controller is released first, and the component's release must then
// report zero.
class Vst3EditorWin32 : public Win32Parent {
protected:
    void SetUp() override {
        Win32Parent::SetUp();
        factory_ = GetPluginFactory();
        ASSERT_NE(factory_, nullptr);
        void* obj = nullptr;
        ASSERT_EQ(factory_->createInstance(vst3_glue::CLASS_ID, IComponent::iid, &obj), kResultOk);
        component_ = static_cast<IComponent*>(obj);
        ASSERT_EQ(component_->initialize(&context_), kResultOk);
        ASSERT_EQ(component_->queryInterface(IEditController::iid, &obj), kResultOk);
        controller_ = static_cast<IEditController*>(obj);
        ASSERT_EQ(controller_->setComponentHandler(&handler_), kResultOk);
        view_ = controller_->createView(ViewType::kEditor);
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(view_->setFrame(&frame_), kResultOk);
    }
    void TearDown() override {
        if (view_) {
            // Zero means that neither the window nor the plug-in still holds the view.
            EXPECT_EQ(view_->release(), 0u);
        }
        if (controller_) {
            // The handler is a member of this fixture, so the plug-in has to let go of it before
            // the fixture ends.
            EXPECT_EQ(controller_->setComponentHandler(nullptr), kResultOk);
            controller_->release();
        }
        if (component_) {
            EXPECT_EQ(component_->terminate(), kResultOk);
            EXPECT_EQ(component_->release(), 0u);
        }
        if (factory_) factory_->release();
        Win32Parent::TearDown();
    }

    // The cast holds because the view was made by the plug-in code linked into this test.
    [[nodiscard]] EditorWindowHandle& window() { return static_cast<vst3_glue::Vst3View*>(view_)->window(); }

    IPluginFactory* factory_ = nullptr;
    HostContext context_;
    ComponentHandler handler_;
    PlugFrame frame_;
    IComponent* component_ = nullptr;
    IEditController* controller_ = nullptr;
    IPlugView* view_ = nullptr;
};

TEST_F(Vst3EditorWin32, AttachesToAnHwndPaintsTakesADragAndDetaches) {
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeHWND), kResultOk);
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultFalse);
    // The refused attach must leave the view free, as the next call attaches it for real.
    EXPECT_EQ(view_->attached(parent_, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
    ASSERT_EQ(view_->attached(parent_, kPlatformTypeHWND), kResultOk);
    EXPECT_TRUE(frame_.timers.empty()) << "the window runs its own frame timer";
    EXPECT_TRUE(frame_.event_handlers.empty());

    HWND editor = editor_window();
    ASSERT_NE(editor, nullptr);
    expect_client_size(editor, 260, 360);
    const auto first = first_picture(window());
    ASSERT_TRUE(first.has_value()) << "no frame painted";
    expect_default_picture(*first);

    const ParamValue before = controller_->getParamNormalized(GAIN);
    drag_gain_up();
    ASSERT_GE(handler_.calls.size(), 3u);
    // Begin and end carry no value of their own and are recorded with 0.0. The edits lie between
    // them.
    EXPECT_EQ(handler_.calls.front(), (HandlerCall{HandlerCall::BEGIN, GAIN, 0.0}));
    EXPECT_EQ(handler_.calls.back(), (HandlerCall{HandlerCall::END, GAIN, 0.0}));
    EXPECT_GT(controller_->getParamNormalized(GAIN), before);

    EXPECT_EQ(view_->removed(), kResultOk);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
}

// The resize request after a state load reaches the frame through the
// plug-in's hidden message window, delivered by the host's message loop.
TEST_F(Vst3EditorWin32, AStateLoadWhileAttachedResizesTheFrame) {
    ASSERT_EQ(view_->attached(parent_, kPlatformTypeHWND), kResultOk);
    pump_for(30ms);
    // Attaching must not ask for a new size by itself, so that the first entry below can come only
    // from the state load.
    EXPECT_TRUE(frame_.resizes.empty());

    // The editor state is a JSON text stored as a string inside the outer JSON, hence the escaped
    // quotes.
    MemoryStream state(R"({"params":{"gain":{"f32":0.0}},)"
                       R"("fields":{"editor-state":"{\"size\":{\"width\":400.0,\"height\":500.0}}"}})");
    ASSERT_EQ(component_->setState(&state), kResultOk);
    // The request is not made inside setState but arrives as a message, so the test has to pump
    // before it can look.
    ASSERT_TRUE(pump_until([&] { return !frame_.resizes.empty(); }, 5s)) << "no resize request";
    EXPECT_EQ(frame_.resizes[0].view, view_);
    EXPECT_EQ(frame_.resizes[0].rect.getWidth(), 400);
    EXPECT_EQ(frame_.resizes[0].rect.getHeight(), 500);
    EXPECT_EQ(view_->removed(), kResultOk);
}

}  // namespace
