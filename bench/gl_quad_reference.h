// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The fixed OpenGL workload the editor's frame is measured against: a GLX
// window of the editor's size with an OpenGL 3.2 core context like the
// editor's, and per frame a clear, one quad textured with a picture of the
// window's size, and a swap. Whatever the machine and driver, the editor's
// cost over this one's is a ratio that holds.
#pragma once

#include "editor/editor_window.h"

// libGL exports the 3.2 core functions; their prototypes come with gl.h's glext.h.
#define GL_GLEXT_PROTOTYPES
#include <GL/glx.h>

#include <cstdint>
#include <vector>

// Draws the same textured quad every frame in a window and OpenGL context of its own, as a steady
// yardstick for CPU time. The constructor makes the window, then the context, then calls build()
// for the shader program, vertices and texture; a step it finds failed ends it early and ok()
// stays false, so check ok() before calling frame(). frame() takes the context over if another is
// current, and release() gives it up again. The display is borrowed and has to stay open until the
// destructor has run.
class GlQuadReference {
public:
    // A child window of `parent` at (x, 0); ok() tells whether it can draw.
    GlQuadReference(Display* display, Window parent, int x, PixelSize size) : display_(display), size_(size) {
        static constexpr int CONFIG[] = {GLX_X_RENDERABLE,
                                         True,
                                         GLX_DRAWABLE_TYPE,
                                         GLX_WINDOW_BIT,
                                         GLX_RENDER_TYPE,
                                         GLX_RGBA_BIT,
                                         GLX_RED_SIZE,
                                         8,
                                         GLX_GREEN_SIZE,
                                         8,
                                         GLX_BLUE_SIZE,
                                         8,
                                         GLX_ALPHA_SIZE,
                                         8,
                                         GLX_DEPTH_SIZE,
                                         24,
                                         GLX_STENCIL_SIZE,
                                         8,
                                         GLX_DOUBLEBUFFER,
                                         True,
                                         None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, XDefaultScreen(display), CONFIG, &count);
        if (configs == nullptr || count == 0) return;
        // Freeing the array leaves the config handles valid, so the first one, the best match in
        // GLX's ordering, is copied out and used further down.
        const GLXFBConfig config = configs[0];
        XFree(configs);
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
        if (visual == nullptr) return;
        XSetWindowAttributes attributes{};
        // The chosen visual may differ from the parent's, and X refuses a window whose inherited
        // colormap belongs to another visual, so the window gets a colormap made for its own.
        attributes.colormap = XCreateColormap(display, XDefaultRootWindow(display), visual->visual, AllocNone);
        window_ =
            XCreateWindow(display, parent, x, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                          0, visual->depth, InputOutput, visual->visual, CWColormap, &attributes);
        colormap_ = attributes.colormap;
        XFree(visual);
        XMapWindow(display, window_);
        const auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        static constexpr int VERSION[] = {
            GLX_CONTEXT_MAJOR_VERSION_ARB,    3,   GLX_CONTEXT_MINOR_VERSION_ARB, 2, GLX_CONTEXT_PROFILE_MASK_ARB,
            GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
        if (create != nullptr) context_ = create(display, config, nullptr, True, VERSION);
        if (context_ == nullptr || !glXMakeCurrent(display, window_, context_)) return;
        build();
        glXMakeCurrent(display, None, nullptr);
    }
    ~GlQuadReference() {
        // GL objects can only be deleted with their context current. After a failed build() the
        // names are still 0, which the delete calls ignore.
        if (context_ != nullptr) {
            glXMakeCurrent(display_, window_, context_);
            glDeleteTextures(1, &texture_);
            glDeleteBuffers(1, &buffer_);
            glDeleteVertexArrays(1, &vertex_array_);
            glDeleteProgram(program_);
            glXMakeCurrent(display_, None, nullptr);
            glXDestroyContext(display_, context_);
        }
        if (window_ != 0) XDestroyWindow(display_, window_);
        if (colormap_ != 0) XFreeColormap(display_, colormap_);
        XSync(display_, False);
    }
    GlQuadReference(const GlQuadReference&) = delete;
    GlQuadReference& operator=(const GlQuadReference&) = delete;

    // build() sets program_ as its last step, so a non-zero value means the vertices and texture
    // were set up too.
    [[nodiscard]] bool ok() const noexcept { return program_ != 0; }

    // One frame; the context stays current until release().
    void frame() {
        // Only the first frame after a switch pays for taking the context; in a run of 20 quad
        // frames the other 19 skip it.
        if (glXGetCurrentContext() != context_) glXMakeCurrent(display_, window_, context_);
        glViewport(0, 0, size_.width, size_.height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program_);
        glBindVertexArray(vertex_array_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glXSwapBuffers(display_, window_);
    }
    void release() { glXMakeCurrent(display_, None, nullptr); }

private:
    void build() {
        // Maps clip space to texture space: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1, so the
        // picture spans the window, one texel to a pixel.
        const char* vertex_source =
            "#version 150\nin vec2 position;\nout vec2 uv;\n"
            "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fragment_source =
            "#version 150\nuniform sampler2D picture;\nin vec2 uv;\nout vec4 colour;\n"
            "void main() { colour = texture(picture, uv); }\n";
        const GLuint vertex_shader = compile(GL_VERTEX_SHADER, vertex_source);
        const GLuint fragment_shader = compile(GL_FRAGMENT_SHADER, fragment_source);
        const GLuint program = glCreateProgram();
        glAttachShader(program, vertex_shader);
        glAttachShader(program, fragment_shader);
        // Has to come before linking to take effect; 0 is the attribute index the vertex array
        // sets up below.
        glBindAttribLocation(program, 0, "position");
        glLinkProgram(program);
        glDeleteShader(vertex_shader);
        glDeleteShader(fragment_shader);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // compile() does not look at the compile status: a shader that did not compile makes the
        // link fail and is caught here, with program_ left at 0.
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            return;
        }
        static constexpr float CORNERS[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
        glGenVertexArrays(1, &vertex_array_);
        glBindVertexArray(vertex_array_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof CORNERS, CORNERS, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        // A picture with something in every pixel, so no sampling is trivial.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size_.width) *
                                         static_cast<std::size_t>(size_.height) * 4);
        // The byte wraps at 256: i * 7 alone would repeat every 256 bytes, or 64 pixels, and i /
        // 1031 shifts the pattern by one every 1031 bytes. Byte 1 is 7, and byte 1031 is 7217 + 1
        // = 7218, stored as 50.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 1031);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // Only level 0 is uploaded, and the default minifying filter wants mipmaps, so without
        // this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size_.width, size_.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        program_ = program;
    }
    static GLuint compile(GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    Display* display_;
    PixelSize size_;
    Window window_ = 0;
    Colormap colormap_ = 0;
    GLXContext context_ = nullptr;
    GLuint program_ = 0;
    GLuint vertex_array_ = 0;
    GLuint buffer_ = 0;
    GLuint texture_ = 0;
};
