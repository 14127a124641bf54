// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Counts the X server's replies to one client: each reply is one request the
// client had to wait for, a blocking round trip. The server's RECORD extension
// copies the client's replies to a connection of our own, so the counted
// client runs as it would; reading the copies happens outside the measurement.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <cstdint>
#include <string>

class XReplyCounter {
public:
    XReplyCounter() = default;
    ~XReplyCounter() {
        if (control_ != nullptr && context_ != 0) {
            XRecordDisableContext(control_, context_);
            XRecordFreeContext(control_, context_);
            XSync(control_, False);
        }
        if (data_ != nullptr) XCloseDisplay(data_);
        if (control_ != nullptr) XCloseDisplay(control_);
    }
    XReplyCounter(const XReplyCounter&) = delete;
    XReplyCounter& operator=(const XReplyCounter&) = delete;

    // Starts counting the replies to the client that created `resource`.
    bool start(XID resource, std::string& error) {
        control_ = XOpenDisplay(nullptr);
        data_ = XOpenDisplay(nullptr);
        int major = 0;
        int minor = 0;
        if (control_ == nullptr || data_ == nullptr || !XRecordQueryVersion(control_, &major, &minor)) {
            error = "the X server offers no RECORD extension";
            return false;
        }
        XRecordRange* range = XRecordAllocRange();
        range->core_replies.first = 1;
        range->core_replies.last = 127;
        range->ext_replies.ext_major.first = 128;
        range->ext_replies.ext_major.last = 255;
        range->ext_replies.ext_minor.first = 0;
        range->ext_replies.ext_minor.last = 0xffff;
        XRecordClientSpec client = resource;
        context_ = XRecordCreateContext(control_, 0, &client, 1, &range, 1);
        XFree(range);
        XSync(control_, False);
        if (context_ == 0 ||
            !XRecordEnableContextAsync(data_, context_, &XReplyCounter::intercept, reinterpret_cast<XPointer>(this))) {
            error = "cannot record the editor's replies";
            return false;
        }
        return true;
    }

    // Replies counted so far, after reading everything the server has sent:
    // it copies a reply before the client reads it, so after the client's
    // work one round trip of our own brings in every copy.
    [[nodiscard]] std::uint64_t replies() {
        XSync(control_, False);
        pollfd fd{XConnectionNumber(data_), POLLIN, 0};
        do {
            XRecordProcessReplies(data_);
        } while (poll(&fd, 1, 20) == 1);
        return replies_;
    }

private:
    static void intercept(XPointer self, XRecordInterceptData* data) {
        if (data->category == XRecordFromServer) ++reinterpret_cast<XReplyCounter*>(self)->replies_;
        XRecordFreeData(data);
    }

    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    std::uint64_t replies_ = 0;
};
