// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// GestureSink: the editor's only way to change a parameter. The editor calls
// begin, any number of set values, then end, on its own thread; each plug-in
// standard decides how the edits reach the host and the parameter.
#pragma once

#include "params/float_parameter.h"

class GestureSink {
public:
    virtual void begin_gesture(const FloatParameter& param) = 0;
    virtual void set_normalized(const FloatParameter& param, float normalized) = 0;
    virtual void end_gesture(const FloatParameter& param) = 0;

protected:
    ~GestureSink() = default;
};
