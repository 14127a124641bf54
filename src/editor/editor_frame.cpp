// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// One editor frame and the toolkit's start and stop (see editor_frame.h).
// Threading: GUI thread only.
#include "editor/editor_frame.h"

#include "editor/editor_style.h"
#include "log/logging.h"

#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

// The GLSL that a 3.2 core context understands.
constexpr const char* GLSL_VERSION = "#version 150";
// The toolkit refuses a frame that takes no time.
constexpr double MIN_DELTA_SECONDS = 1e-6;

// Makes `context` the current ImGui context for a scope and restores the
// previous one afterwards; another instance's window may be mid-use.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) noexcept : previous_(ImGui::GetCurrentContext()), own_(context) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    // The context is about to be destroyed: never restore it.
    void forget_own() noexcept {
        if (previous_ == own_) previous_ = nullptr;
    }

private:
    ImGuiContext* previous_;
    ImGuiContext* own_;
};

std::string gl_string(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// "major.minor…" at the start of GL_VERSION; nothing when it does not read.
bool gl_version_at_least(const std::string& version, int major, int minor) {
    int have_major = 0;
    int have_minor = 0;
    const char* end = version.data() + version.size();
    const auto first = std::from_chars(version.data(), end, have_major);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != '.') return false;
    if (std::from_chars(first.ptr + 1, end, have_minor).ec != std::errc()) return false;
    return have_major > major || (have_major == major && have_minor >= minor);
}

// Starts ImGui's OpenGL 3 renderer in the current GL context; the renderer's
// message on failure, empty on success.
std::string start_renderer() {
    const std::string version = gl_string(GL_VERSION);
    if (!gl_version_at_least(version, 3, 2)) {
        return "OpenGL 3.2 is needed; the context reports version \"" + version + "\"";
    }
    if (!ImGui_ImplOpenGL3_Init(GLSL_VERSION)) return "the OpenGL function loader could not start";
    // Shaders, buffers and the font texture now, so their failure shows here.
    const bool created = ImGui_ImplOpenGL3_CreateDeviceObjects();
    const GLenum gl_error = glGetError();
    if (!created || gl_error != GL_NO_ERROR) {
        ImGui_ImplOpenGL3_Shutdown();
        char code[16] = {};
        std::to_chars(code, code + sizeof code - 1, gl_error, 16);
        return std::string("creating the shaders and textures failed (OpenGL error 0x") + code + ")";
    }
    return {};
}

void set_clipboard(void* user, const char* text) { static_cast<EditorWindow*>(user)->set_clipboard_text(text); }

const char* get_clipboard(void* user) { return static_cast<EditorWindow*>(user)->clipboard_text(); }

bool representable_after(EditorClock::time_point now, EditorClock::duration delay) noexcept {
    return delay <= EditorClock::time_point::max() - now;
}

}  // namespace

RepaintDecision decide_repaint(std::optional<EditorClock::time_point> schedule, EditorClock::time_point now,
                               RepaintRequest request) noexcept {
    if (schedule && *schedule <= now) return {true, std::nullopt};
    switch (request.kind) {
        case RepaintRequest::Kind::Now:
            return {true, std::nullopt};
        case RepaintRequest::Kind::After:
            if (request.delay >= EditorClock::duration::zero() && representable_after(now, request.delay)) {
                return {false, now + request.delay};
            }
            return {false, schedule};
        case RepaintRequest::Kind::Nothing:
            break;
    }
    return {false, schedule};
}

bool toolkit_settling() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* window : g.Windows) {
        if (window->Active && (window->Hidden || window->AutoFitFramesX > 0 || window->AutoFitFramesY > 0)) return true;
    }
    return false;
}

RepaintRequest toolkit_repaint_request(bool picture_changed) {
    if (picture_changed) return {RepaintRequest::Kind::Now, {}};
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId != 0) return {RepaintRequest::Kind::Now, {}};
    float wait = -1.0f;
    // The knob's tooltip waits on the same timer.
    if (g.HoveredId != 0 && g.HoveredIdNotActiveTimer < TOOLTIP_DELAY_SECONDS) {
        wait = TOOLTIP_DELAY_SECONDS - g.HoveredIdNotActiveTimer;
    }
    for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
        const float held = g.IO.MouseDownDuration[button];
        if (held >= 0.0f && held < DRAG_HOLD_SECONDS) {
            const float left = DRAG_HOLD_SECONDS - held;
            wait = wait < 0.0f ? left : std::min(wait, left);
        }
    }
    if (wait < 0.0f) return {};
    return {RepaintRequest::Kind::After,
            std::chrono::duration_cast<EditorClock::duration>(std::chrono::duration<float>(wait))};
}

std::string painter_error_text(std::string_view renderer_message) {
    return std::string("Error occurred when initializing painter: \n ").append(renderer_message);
}

std::string renderer_failure_message(std::string_view error_text) {
    return std::string("oops! the gpu backend couldn't initialize! \n ").append(error_text);
}

EditorFrame::EditorFrame(EditorWindow& window, ImGuiContext* context, std::optional<float> host_scale_factor,
                         EditorClock::time_point created) noexcept
    : window_(window), context_(context), host_scale_factor_(host_scale_factor), created_(created) {}

std::unique_ptr<EditorFrame> EditorFrame::start(EditorWindow& window, std::optional<float> host_scale_factor,
                                                EditorClock::time_point created) {
    if (!window.has_context() || !window.make_current()) {
        log_message(LogLevel::Error, renderer_failure_message(CONTEXT_UNAVAILABLE_TEXT));
        return nullptr;
    }
    ImGuiContext* context = ImGui::CreateContext();
    ContextScope scope(context);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the toolkit's own goes to disk in the host's working folder.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "tarnwick";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.ClipboardUserData = &window;
    io.SetClipboardTextFn = &set_clipboard;
    io.GetClipboardTextFn = &get_clipboard;
    InputCollector::configure(io);

    auto frame = std::unique_ptr<EditorFrame>(new EditorFrame(window, context, host_scale_factor, created));
    frame->font_pixels_per_point_ = frame->pixels_per_point();
    apply_editor_style(frame->font_pixels_per_point_);

    const std::string renderer_error = start_renderer();
    const std::string renderer = gl_string(GL_RENDERER);
    if (renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe")) frame->batches_.emplace();
    window.release_current();
    if (!renderer_error.empty()) {
        frame->context_ = nullptr;
        scope.forget_own();
        ImGui::DestroyContext(context);
        log_message(LogLevel::Error, renderer_failure_message(painter_error_text(renderer_error)));
        return nullptr;
    }
    return frame;
}

EditorFrame::~EditorFrame() {
    if (context_ == nullptr) return;
    ContextScope scope(context_);
    // The renderer's objects belong to the window's GL context.
    if (window_.make_current()) {
        ImGui_ImplOpenGL3_Shutdown();
        window_.release_current();
    } else {
        // The GL objects went with the context; the backend's own record is
        // plain memory, freed as its shutdown would free it.
        ImGuiIO& io = ImGui::GetIO();
        ImGui::MemFree(io.BackendRendererUserData);
        io.BackendRendererUserData = nullptr;
        io.BackendRendererName = nullptr;
    }
    scope.forget_own();
    ImGui::DestroyContext(context_);
}

float EditorFrame::pixels_per_point() const noexcept {
    if (host_scale_factor_ && *host_scale_factor_ > 0.0f && std::isfinite(*host_scale_factor_)) {
        return *host_scale_factor_;
    }
    return window_.dpi() / BASE_DPI;
}

void EditorFrame::run(EditorClock::time_point now, FrameContent& content) {
    ++stats_.frames;
    window_.process_events();
    if (!window_.visible()) {
        ++stats_.hidden_frames;
        content.rest();
        // Whatever the window showed is gone or stale, and the repaint rule
        // knows nothing of what changed meanwhile.
        changes_next_frame_ = true;
        return;
    }
    ContextScope scope(context_);
    const bool current = window_.make_current();
    const float ppp = pixels_per_point();
    ImGuiIO& io = ImGui::GetIO();
    const bool input_now = window_.collect_input(io, ppp);

    const PixelSize size = window_.size();
    io.DisplaySize = ImVec2(static_cast<float>(size.width) / ppp, static_cast<float>(size.height) / ppp);
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    // The toolkit's clock is the sum of the deltas: seconds since creation.
    const double delta = std::chrono::duration<double>(now - last_frame_.value_or(created_)).count();
    io.DeltaTime = static_cast<float>(std::max(delta, MIN_DELTA_SECONDS));
    last_frame_ = now;

    if (current && ppp != font_pixels_per_point_) {
        // Glyphs are rasterised for the pixel density, so a new DPI means new fonts.
        font_pixels_per_point_ = ppp;
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        apply_editor_style(ppp);
        ImGui_ImplOpenGL3_CreateFontsTexture();
        damage_.forget();
    }
    if (current) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    constexpr ImGuiWindowFlags ROOT_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                            ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##tarnwick-root", nullptr, ROOT_FLAGS);
    ImGui::PopStyleVar(3);
    content_unpainted_ = content.update(RootArea{ImVec2(0.0f, 0.0f), io.DisplaySize}) || content_unpainted_;
    ImGui::End();
    ImGui::Render();

    window_.set_cursor(io.MouseDrawCursor ? ImGuiMouseCursor_None : ImGui::GetMouseCursor());

    // ImGui shows some reactions to input, and a new tooltip, one frame late;
    // the content draws its new data in the pass that notices it.
    const bool picture_changed = input_now || changes_next_frame_ || content_unpainted_;
    changes_next_frame_ = input_now || toolkit_settling();
    const RepaintDecision decision = decide_repaint(schedule_, now, toolkit_repaint_request(picture_changed));
    schedule_ = decision.schedule;
    if (decision.paint && current) {
        paint(size);
        content_unpainted_ = false;
    }
    if (current) window_.release_current();
}

void EditorFrame::paint(PixelSize size) {
    ImDrawData& draw_data = *ImGui::GetDrawData();
    glViewport(0, 0, size.width, size.height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // While audio plays only the scope changes: the rest of the picture stays.
    if (const std::optional<ImVec4> area = damage_.compare(draw_data, window_.keeps_picture())) {
        const int height = static_cast<int>(draw_data.DisplaySize.y * draw_data.FramebufferScale.y);
        const PixelBox box = scissor_box(*area, draw_data.FramebufferScale, height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(box.x, box.y, box.width, box.height);
        glClear(GL_COLOR_BUFFER_BIT);
        keep_commands_clipped_to(draw_data, *area, kept_commands_);
    } else {
        // The toolkit draws with no depth or stencil test: only the colours need clearing.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (batches_) batches_->split(draw_data);
    ImGui_ImplOpenGL3_RenderDrawData(&draw_data);
    glDisable(GL_SCISSOR_TEST);
    ++stats_.paints;
    if (paint_observer_) paint_observer_(size);
    window_.swap_buffers();
}
