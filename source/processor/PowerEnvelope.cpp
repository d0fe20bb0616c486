/*
 * Follows the power of a signal, the square of each sample, with a one-pole smoother. It uses the
 * attack coefficient while the power rises and the release coefficient while it falls. setTimes
 * and prepare both recompute the coefficients, so either order works once a sample rate has been
 * given.
 */
#include "PowerEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
float smoothingCoefficient (double sampleRate, float timeMs) noexcept
{
    // One minus exp(-1 / samples per time constant): at 48 kHz and 1 ms, 48 samples give about
    // 0.0206.
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.001 * timeMs)));
}
} // namespace

void PowerEnvelope::setTimes (float newAttackMs, float newReleaseMs) noexcept
{
    attackMs = std::max (newAttackMs, 0.1f);
    releaseMs = std::max (newReleaseMs, 1.0f);
    updateCoefficients();
}

void PowerEnvelope::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateCoefficients();
}

void PowerEnvelope::updateCoefficients() noexcept
{
    // Before prepare gives a sample rate, the coefficients keep their previous values.
    if (sampleRate <= 0.0)
        return;

    attackCoefficient = smoothingCoefficient (sampleRate, attackMs);
    releaseCoefficient = smoothingCoefficient (sampleRate, releaseMs);
}

void PowerEnvelope::process (const float* samples, size_t numSamples) noexcept
{
    // Locals, so that the coefficients stay in registers: the compiler cannot
    // tell that the samples do not alias them.
    auto power = state;
    const auto attack = attackCoefficient, release = releaseCoefficient;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto p = samples[i] * samples[i];
        power += (p - power) * (p > power ? attack : release);
    }

    state = power;
}

// Two independent envelopes in one loop; each ends where process would have left it.
void PowerEnvelope::processPair (PowerEnvelope& first, const float* firstSamples,
                                 PowerEnvelope& second, const float* secondSamples, size_t numSamples) noexcept
{
    auto power1 = first.state, power2 = second.state;
    const auto attack1 = first.attackCoefficient, release1 = first.releaseCoefficient;
    const auto attack2 = second.attackCoefficient, release2 = second.releaseCoefficient;

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto p1 = firstSamples[i] * firstSamples[i];
        const auto p2 = secondSamples[i] * secondSamples[i];
        power1 += (p1 - power1) * (p1 > power1 ? attack1 : release1);
        power2 += (p2 - power2) * (p2 > power2 ? attack2 : release2);
    }

    first.state = power1;
    second.state = power2;
}

float PowerEnvelope::getLevelDb() const noexcept
{
    // Power in decibels, hence 10 rather than 20; below 1e-5, that is -50 dB, it reports -100.
    return state >= 1.0e-5f ? 10.0f * std::log10 (state) : -100.0f;
}
