// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// VST3 ABI, part 6: the editor window. IPlugView (plug-in side), IPlugFrame
// (host side), ViewRect, IPlugViewContentScaleSupport and the platform type
// strings passed to IPlugView::attached().
#pragma once

#include "base.h"

#include <cstddef>

namespace vst3 {

inline constexpr char kPlatformTypeHWND[] = "HWND";
inline constexpr char kPlatformTypeHIView[] = "HIView";
inline constexpr char kPlatformTypeNSView[] = "NSView";
inline constexpr char kPlatformTypeUIView[] = "UIView";
inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

VST3_RECORDS_BEGIN

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    constexpr int32 getWidth() const noexcept { return right - left; }
    constexpr int32 getHeight() const noexcept { return bottom - top; }
};

VST3_RECORDS_END

struct IPlugFrame;

struct IPlugView : FUnknown {
    virtual tresult PLUGIN_API isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult PLUGIN_API attached(void* parent, FIDString type) = 0;
    virtual tresult PLUGIN_API removed() = 0;
    virtual tresult PLUGIN_API onWheel(float distance) = 0;
    virtual tresult PLUGIN_API onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult PLUGIN_API getSize(ViewRect* size) = 0;
    virtual tresult PLUGIN_API onSize(ViewRect* newSize) = 0;
    virtual tresult PLUGIN_API onFocus(TBool state) = 0;
    virtual tresult PLUGIN_API setFrame(IPlugFrame* frame) = 0;
    virtual tresult PLUGIN_API canResize() = 0;
    virtual tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr Iid iid = make_tuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

protected:
    ~IPlugView() = default;
};

struct IPlugFrame : FUnknown {
    virtual tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr Iid iid = make_tuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

protected:
    ~IPlugFrame() = default;
};

// Queried on the view; hosts use it to report the HiDPI factor (mostly on
// Windows and Linux, where the plug-in cannot ask the window system itself).
struct IPlugViewContentScaleSupport : FUnknown {
    using ScaleFactor = float;

    virtual tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) = 0;

    static constexpr Iid iid = make_tuid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

protected:
    ~IPlugViewContentScaleSupport() = default;
};

// --- layout pins -----------------------------------------------------------

static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);
static_assert(offsetof(ViewRect, top) == 4);
static_assert(offsetof(ViewRect, right) == 8);
static_assert(offsetof(ViewRect, bottom) == 12);
static_assert(std::is_standard_layout_v<ViewRect> && std::is_trivially_copyable_v<ViewRect>);

static_assert(is_abi_interface_v<IPlugView>);
static_assert(is_abi_interface_v<IPlugFrame>);
static_assert(is_abi_interface_v<IPlugViewContentScaleSupport>);

}  // namespace vst3
