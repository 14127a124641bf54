// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Windows hosts scan plug-ins, unload them and load them again later, often
// more than once in a session. Each round here loads the DLL, uses it as a
// host does — audio, state, the editor open in a window of the host's, both
// standards — unloads it, and checks it is gone, so that nothing it left
// behind (a window class, a timer, a thread) trips up the next round.
#include "clap_test_host.h"
#include "module_loader.h"
#include "vst3_test_host.h"

#include "host/clap/abi/ext/gui.h"
#include "host/clap/abi/ext/state.h"
#include "host/vst3/abi/factory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace vst3;
using namespace vst3_test;

constexpr Iid CLASS_ID = make_tuid(0x7461726E, 0x7769636B, 0x70657270, 0x6C756769);

void pump_for(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(2);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

HWND make_parent() {
    static const bool registered = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.lpszClassName = L"tarnwick reload host";
        return RegisterClassW(&description) != 0;
    }();
    if (!registered) return nullptr;
    return CreateWindowExW(0, L"tarnwick reload host", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 400,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void use_as_clap(void* module, HWND parent) {
    const auto* entry = static_cast<const clap_plugin_entry*>(module_symbol(module, "clap_entry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->init(TARNWICK_MODULE_PATH));
    const auto* factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    TestHost host;
    const clap_plugin* plugin = factory->create_plugin(factory, &host.host, "com.tarnwick.tarnwick");
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    ASSERT_TRUE(plugin->start_processing(plugin));
    StereoBuffers buffers(256, 2.0f);
    EXPECT_EQ(plugin->process(plugin, &buffers.process), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    // 2.0 clipped at 0 dB, half hard and half tanh at the default softness.
    EXPECT_NEAR(buffers.out_left[0], 0.5f + 0.5f * std::tanh(2.0f), 1e-6f);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);

    const auto* state = static_cast<const clap_plugin_state*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ASSERT_NE(state, nullptr);
    OutputStream saved;
    EXPECT_TRUE(state->save(plugin, &saved.stream));
    EXPECT_FALSE(saved.bytes.empty());

    const auto* gui = static_cast<const clap_plugin_gui*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_WIN32, false));
    clap_window window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    EXPECT_TRUE(gui->set_parent(plugin, &window));
    pump_for(100);  // a few frames from the editor's own timer
    EXPECT_NE(GetWindow(parent, GW_CHILD), nullptr);
    gui->destroy(plugin);
    plugin->destroy(plugin);
    entry->deinit();
}

void use_as_vst3(void* module, HWND parent) {
    const auto init_dll = reinterpret_cast<bool (*)()>(module_symbol(module, "InitDll"));
    const auto exit_dll = reinterpret_cast<bool (*)()>(module_symbol(module, "ExitDll"));
    const auto get_factory = reinterpret_cast<GetFactoryProc>(module_symbol(module, "GetPluginFactory"));
    ASSERT_TRUE(init_dll && exit_dll && get_factory);
    ASSERT_TRUE(init_dll());
    IPluginFactory* factory = get_factory();
    ASSERT_NE(factory, nullptr);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(CLASS_ID, IComponent::iid, &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    HostContext context;
    ASSERT_EQ(component->initialize(&context), kResultOk);
    ASSERT_EQ(component->queryInterface(IEditController::iid, &obj), kResultOk);
    auto* controller = static_cast<IEditController*>(obj);
    MemoryStream state;
    EXPECT_EQ(component->getState(&state), kResultOk);

    IPlugView* view = controller->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->attached(parent, kPlatformTypeHWND), kResultOk);
    pump_for(100);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(view->release(), 0u);
    controller->release();
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->release(), 0u);
    factory->release();
    EXPECT_TRUE(exit_dll());
}

TEST(ModuleReload, LoadUseAndUnloadThreeTimes) {
    HWND parent = make_parent();
    ASSERT_NE(parent, nullptr);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::string error;
        void* module = load_module(TARNWICK_MODULE_PATH, error);
        ASSERT_NE(module, nullptr) << error;
        use_as_clap(module, parent);
        use_as_vst3(module, parent);
        ASSERT_TRUE(unload_module(module));
        EXPECT_EQ(GetModuleHandleA(TARNWICK_MODULE_PATH), nullptr) << "still loaded";
        pump_for(50);  // anything the module left queued would arrive now
    }
    DestroyWindow(parent);
}

}  // namespace
