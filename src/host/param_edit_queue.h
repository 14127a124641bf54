// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ParamEditQueue: the editor's edits on their way to a CLAP host. The editor
// thread pushes; the audio thread (per sub-block) or the host's flush pops.
// Bounded and lock-free on both sides: a push into a full queue drops the edit.
#pragma once

#include <boost/lockfree/queue.hpp>

#include <cstddef>
#include <cstdint>

enum class ParamEditKind : std::uint8_t { BeginGesture, SetValue, EndGesture };

struct ParamEdit {
    ParamEditKind kind;
    std::uint32_t host_id;
    double value = 0.0;  // the CLAP value; SetValue only
};

inline constexpr std::size_t PARAM_EDIT_QUEUE_CAPACITY = 4096;

using ParamEditQueue =
    boost::lockfree::queue<ParamEdit, boost::lockfree::capacity<PARAM_EDIT_QUEUE_CAPACITY>>;
