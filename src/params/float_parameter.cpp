// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "params/float_parameter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// The shortest digits that read back as the same float, so 0.1f gives "0.1"; 64 characters hold
// the result for every float.
std::string format_shortest(float plain) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), plain);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

// The initial values use config.range, not range_: members are initialized in declaration order,
// and range_ comes after the atomics.
FloatParameter::FloatParameter(const FloatParameterConfig& config) noexcept
    : plain_(config.default_plain),
      normalized_(config.range.normalize(config.default_plain)),
      unmodulated_plain_(config.default_plain),
      unmodulated_normalized_(config.range.normalize(config.default_plain)),
      smoother_(config.smoothing_ms),
      default_plain_(config.default_plain),
      range_(config.range),
      name_(config.name),
      unit_(config.unit),
      formatter_(config.formatter),
      parser_(config.parser),
      flags_(config.flags) {}

bool FloatParameter::set_normalized(float normalized) noexcept {
    if (std::isnan(normalized)) return false;
    return set_plain(range_.denormalize(normalized));
}

bool FloatParameter::set_plain(float plain) noexcept {
    if (std::isnan(plain)) return false;
    // `apply` stores its argument unchanged as the unmodulated value, so an infinity has to become
    // a range end first.
    if (std::isinf(plain)) plain = plain > 0.0f ? range_.maximum : range_.minimum;
    return apply(plain);
}

bool FloatParameter::set_modulation_offset(float offset) noexcept {
    if (std::isnan(offset)) return false;
    modulation_offset_.store(offset, std::memory_order_relaxed);
    // Starts again from the host's value, so a new offset replaces the last one instead of adding
    // to it.
    return apply(unmodulated_plain());
}

bool FloatParameter::apply(float unmodulated) noexcept {
    const float unmodulated_norm = range_.normalize(unmodulated);
    // The value the host set is kept even when modulation pins the effective
    // value, so it comes back once the modulation ends.
    unmodulated_plain_.store(unmodulated, std::memory_order_relaxed);
    unmodulated_normalized_.store(unmodulated_norm, std::memory_order_relaxed);

    const float offset = modulation_offset();
    const float effective_norm = modulated(unmodulated_norm, offset);
    // Without an offset the plain value skips the round trip through normalized, which could
    // change its last bits. With one, 0.8 plus 0.5 is held at 1.0 and gives the range's end, while
    // the unmodulated value stays 0.8.
    const float effective = offset == 0.0f ? unmodulated : range_.denormalize(effective_norm);
    const float previous = plain_.exchange(effective, std::memory_order_relaxed);
    // An unchanged effective value must not retarget: that would stretch a running ramp over a
    // full new length.
    if (previous == effective) return false;
    normalized_.store(effective_norm, std::memory_order_relaxed);
    if (const auto rate = sample_rate()) smoother_.retarget(effective, *rate);
    return true;
}

void FloatParameter::activate(float sample_rate) noexcept {
    // Negative means never activated, so a bad rate becomes 0, at which ramps have no steps and
    // changes jump.
    if (std::isnan(sample_rate) || sample_rate < 0.0f) sample_rate = 0.0f;
    sample_rate_.store(sample_rate, std::memory_order_relaxed);
    smoother_.reset(plain());
}

bool FloatParameter::restore_plain(float plain) noexcept {
    const bool changed = set_plain(plain);
    // Runs even when nothing changed, since a ramp from an earlier change may still be under way.
    if (sample_rate()) smoother_.reset(this->plain());
    return changed;
}

std::optional<float> FloatParameter::sample_rate() const noexcept {
    const float rate = sample_rate_.load(std::memory_order_relaxed);
    if (rate < 0.0f) return std::nullopt;
    return rate;
}

std::string FloatParameter::value_text(float normalized, bool with_unit) const {
    const float plain = range_.denormalize(normalized);
    std::string text = formatter_ ? formatter_(plain) : format_shortest(plain);
    if (with_unit) text += unit_;
    return text;
}

std::optional<float> FloatParameter::value_from_text(std::string_view text) const {
    const std::string_view trimmed = trim_white_space(text);
    const auto number = parser_ ? parser_(trimmed, unit_) : parse_default(trimmed, unit_);
    // The NaN check covers custom parsers as well as the default one.
    if (!number || std::isnan(*number)) return std::nullopt;
    return range_.normalize(*number);
}
