#include "processor/dsp/PowerEnvelope.h"

#include <algorithm>
#include <cmath>

namespace
{
float smoothingCoefficient (double sampleRate, float timeMs) noexcept
{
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
    if (sampleRate <= 0.0)
        return;

    attackCoefficient = smoothingCoefficient (sampleRate, attackMs);
    releaseCoefficient = smoothingCoefficient (sampleRate, releaseMs);
}

float PowerEnvelope::getLevelDb() const noexcept
{
    return state >= 1.0e-5f ? 10.0f * std::log10 (state) : -100.0f;
}
