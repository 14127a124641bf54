// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// FloatParameter: one continuous parameter with plain and normalized values,
// a linear range, a smoother for the audio thread, and text conversions.
//
// Threading: every value field is one atomic word, so any thread may read; a
// reader can see the plain value of one change with the normalized value of
// the previous one. Setters run on the thread that changes the value (audio
// thread for in-block automation, host or GUI threads otherwise) and retarget
// the smoother once a sample rate is known. Only the audio thread advances
// the smoother.
//
// Non-finite input from a host: NaN is refused (nothing changes, no change is
// reported); ±infinity as a plain value or offset is clamped into the range.
// So neither the values nor the smoother can ever hold a non-finite number.
#pragma once

#include "params/param_smoother.h"
#include "params/value_range.h"
#include "params/value_text.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

struct FloatParameterFlags {
    bool bypass = false;
    bool non_automatable = false;
    bool hidden = false;
};

struct FloatParameterConfig {
    std::string_view name;
    ValueRange range;
    float default_plain = 0.0f;
    std::string_view unit;
    float smoothing_ms = 10.0f;
    ValueFormatter formatter = nullptr;  // nullptr: shortest round-trip form
    ValueParser parser = nullptr;        // nullptr: parse_default
    FloatParameterFlags flags;
};

class FloatParameter {
public:
    explicit FloatParameter(const FloatParameterConfig& config) noexcept;

    FloatParameter(const FloatParameter&) = delete;
    FloatParameter& operator=(const FloatParameter&) = delete;

    // Each setter returns whether the effective plain value changed.
    bool set_normalized(float normalized) noexcept;
    bool set_plain(float plain) noexcept;
    bool set_modulation_offset(float offset) noexcept;

    // Activation: from now on changes ramp at `sample_rate`; the smoother jumps
    // to the current effective value.
    void activate(float sample_rate) noexcept;
    // State restore: set the plain value and, once activated, take it without a ramp.
    bool restore_plain(float plain) noexcept;

    [[nodiscard]] float plain() const noexcept { return plain_.load(std::memory_order_relaxed); }
    [[nodiscard]] float normalized() const noexcept { return normalized_.load(std::memory_order_relaxed); }
    [[nodiscard]] float unmodulated_plain() const noexcept { return unmodulated_plain_.load(std::memory_order_relaxed); }
    [[nodiscard]] float unmodulated_normalized() const noexcept {
        return unmodulated_normalized_.load(std::memory_order_relaxed);
    }
    [[nodiscard]] float modulation_offset() const noexcept { return modulation_offset_.load(std::memory_order_relaxed); }
    // The effective normalized value an unmodulated one takes under `offset`.
    [[nodiscard]] static float modulated(float unmodulated_normalized, float offset) noexcept {
        return offset == 0.0f ? unmodulated_normalized : std::clamp(unmodulated_normalized + offset, 0.0f, 1.0f);
    }
    [[nodiscard]] float default_plain() const noexcept { return default_plain_; }
    [[nodiscard]] float default_normalized() const noexcept { return range_.normalize(default_plain_); }
    [[nodiscard]] const ValueRange& range() const noexcept { return range_; }
    [[nodiscard]] std::string_view name() const noexcept { return name_; }
    [[nodiscard]] std::string_view unit() const noexcept { return unit_; }
    [[nodiscard]] const FloatParameterFlags& flags() const noexcept { return flags_; }
    // The sample rate changes ramp at, or nothing before the first activation.
    [[nodiscard]] std::optional<float> sample_rate() const noexcept;

    [[nodiscard]] ParamSmoother& smoother() noexcept { return smoother_; }
    [[nodiscard]] const ParamSmoother& smoother() const noexcept { return smoother_; }

    // Text for a normalized value, with the unit suffix appended when asked.
    [[nodiscard]] std::string value_text(float normalized, bool with_unit) const;
    // Normalized value for a text, or nothing when it does not read as a number
    // (a NaN word included). Out-of-range numbers are clamped, not refused.
    [[nodiscard]] std::optional<float> value_from_text(std::string_view text) const;

private:
    bool apply(float unmodulated_plain) noexcept;

    std::atomic<float> plain_;
    std::atomic<float> normalized_;
    std::atomic<float> unmodulated_plain_;
    std::atomic<float> unmodulated_normalized_;
    std::atomic<float> modulation_offset_{0.0f};
    std::atomic<float> sample_rate_{-1.0f};  // negative: never activated
    ParamSmoother smoother_;

    const float default_plain_;
    const ValueRange range_;
    const std::string_view name_;
    const std::string_view unit_;
    const ValueFormatter formatter_;
    const ValueParser parser_;
    const FloatParameterFlags flags_;
};
