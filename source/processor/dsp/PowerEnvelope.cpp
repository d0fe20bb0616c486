/*
 * Holds an envelope's attack and release times and its sample rate, and turns them into per-sample
 * one-pole coefficients whenever either changes. DetectorBank, a friend, runs the recursion on
 * these coefficients and the state.
 */
#include "processor/dsp/PowerEnvelope.h"
#include "processor/dsp/Levels.h"

#include <algorithm>
#include <cmath>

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
    if (sampleRate <= 0.0)
        return;

    // At 48 kHz, a 1 ms attack gives 1 - exp (-1 / 48), which is about 0.0206.
    attackCoefficient = Levels::onePoleSmoothing (sampleRate, attackMs / 1000.0);
    releaseCoefficient = Levels::onePoleSmoothing (sampleRate, releaseMs / 1000.0);
}

float PowerEnvelope::getLevelDb() const noexcept
{
    return state >= 1.0e-5f ? 10.0f * std::log10 (state) : -100.0f;
}
