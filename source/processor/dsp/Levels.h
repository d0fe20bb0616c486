#pragma once

#include <algorithm>
#include <cmath>

/** Level and smoothing arithmetic shared by the engine: dB with -100 dB as the
    floor for silence, and one-pole smoothers run once per sample or per block. */
namespace Levels
{
/** Levels at or below this are silence. */
constexpr float silenceDb = -100.0f;

/** 10^(gainDb / 20), and 0 at or below the silence floor. */
template <typename Float>
Float decibelsToGain (Float gainDb) noexcept
{
    return gainDb <= (Float) silenceDb ? Float (0) : std::pow (Float (10), gainDb / Float (20));
}

/** 20 · log10 (gain), never below the silence floor; silence for gains that are not positive. */
inline float gainToDecibels (float gain) noexcept
{
    if (! (gain > 0.0f))
        return silenceDb;

    return std::max (silenceDb, 20.0f * std::log10 (gain));
}

/** The share of a one-pole smoother's state kept per step, exp (-1 / (steps per
    second × time constant)); steps are samples for envelopes, blocks for gains
    and meters. */
inline double onePoleDecay (double stepsPerSecond, double timeSeconds) noexcept
{
    return std::exp (-1.0 / (stepsPerSecond * timeSeconds));
}

/** The share of the distance to its target a one-pole smoother covers per step:
    1 - onePoleDecay. */
inline float onePoleSmoothing (double stepsPerSecond, double timeSeconds) noexcept
{
    return (float) (1.0 - onePoleDecay (stepsPerSecond, timeSeconds));
}
} // namespace Levels
