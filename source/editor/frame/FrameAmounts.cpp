/*
 * Turns followed display values into animation amounts. Follower smooths each value towards its
 * target with a one-pole exponential step. computeAmounts maps the mix, the largest cut and band
 * level among each layer's masked bands, and the followed pitch into 0…1 amounts and a spin drive.
 * computeLayerTargets, computeMorphScale and advanceRotation then derive each layer's fields from
 * those amounts. MeterHold keeps a peak hold on its own clock.
 */
#include "editor/frame/FrameAmounts.h"

#include "editor/frame/Smoothstep.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace FrameAmounts
{
namespace
{
// The largest followed value among the bands of a layer, but at least floor.
float largestOfBands (const std::array<Follower, numBands>& followers, unsigned bandMask, float floor) noexcept
{
    auto largest = floor;

    // Mask 6 (binary 110) picks bands 1 and 2. A mask with no bits set returns floor.
    for (int m = 0; m < numBands; ++m)
        if ((bandMask & (1u << m)) != 0)
            largest = juce::jmax (largest, followers[(size_t) m].value);

    return largest;
}
} // namespace

void Follower::follow (float target, double dt) noexcept
{
    if (! std::isfinite (target))
        return;

    const auto timeMs = target > value ? attackMs : releaseMs;
    // With a 300 ms attack and a 1/60 s frame, the coefficient is 1 - e^(-16.67/300) ≈ 0.054, so
    // about 5 % of the gap closes per frame. A time of 0 jumps straight to the target.
    const auto coefficient = timeMs > 0.0f ? 1.0 - std::exp (-dt * 1000.0 / timeMs) : 1.0;
    value += (target - value) * (float) coefficient;
}

Amounts computeAmounts (float eqMix,
                        const std::array<Follower, numBands>& cutsDb,
                        const std::array<Follower, numBands>& bandLevelsDb,
                        const Follower& pitchHz) noexcept
{
    const auto& tuning = displayTuning;
    Amounts amounts;
    amounts.mixAmount = juce::jlimit (0.0f, 1.0f, eqMix / 100.0f);
    // A mix of 112.5 % gives an overdrive of 0.5; up to 100 % the overdrive stays 0.
    amounts.overdriveAmount = juce::jlimit (0.0f, 1.0f, (eqMix - 100.0f) / 25.0f);

    const auto levelFloor = juce::jmin (tuning.levelFloorDb, tuning.levelCeilingDb);
    // The floor and span also work when the floor and ceiling are swapped or equal. With -60 and
    // 0, a band level of -30 dB gives a levelAmount of 0.5.
    const auto levelSpan = juce::jmax (std::abs (tuning.levelCeilingDb - tuning.levelFloorDb), 1.0f);

    for (size_t i = 0; i < (size_t) numLayers; ++i)
    {
        const auto mask = layerTunings[i].bandMask;
        const auto level = largestOfBands (bandLevelsDb, mask, -100.0f);
        const auto cut = largestOfBands (cutsDb, mask, 0.0f);

        // A cut of 8 dB gives 1 - e^-1 ≈ 0.63. The cut floor of 0 makes boosts count as no cut.
        amounts.cutAmount[i] = juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-cut / 8.0f));
        amounts.levelAmount[i] = juce::jlimit (0.0f, 1.0f, (level - levelFloor) / levelSpan);
    }

    // Below 20 Hz, including the follower's starting 0, the spin stays 0. At 160 Hz, log2(2)/3 ≈
    // 0.33 times 0.58 ≈ 0.19, and three octaves from 80 Hz reach the ±1 clamp.
    if (pitchHz.value > 20.0f)
        amounts.spinDrive = juce::jlimit (-1.0f, 1.0f, std::log2 (pitchHz.value / tuning.spinReferenceHz) / 3.0f)
                            * tuning.spinDepth;

    return amounts;
}

LayerTargets computeLayerTargets (int layer, const Amounts& amounts) noexcept
{
    const auto& tuning = layerTunings[(size_t) layer];
    const auto cut = amounts.cutAmount[(size_t) layer];

    // The pulse is scaled by mixAmount, so at 0 % mix every layer's scale is exactly 1.
    return {
        tuning.radiusAtZeroMix + (tuning.radiusAtFullMix - tuning.radiusAtZeroMix) * amounts.mixAmount,
        1.0f + tuning.pulseDepth * amounts.mixAmount * smoothstep (amounts.levelAmount[(size_t) layer]),
        juce::jmax (0.0f, juce::jmin (tuning.morphBase + tuning.morphGain * cut, tuning.morphMax)),
        juce::jmax (0.0f, juce::jmin (tuning.opacityBase + tuning.opacityGain * std::sqrt (cut), tuning.opacityMax)),
        tuning.hueShiftDegrees * smoothstep (amounts.overdriveAmount),
    };
}

float computeMorphScale (const Amounts& amounts) noexcept
{
    const auto& cut = amounts.cutAmount;
    // The three layers' cuts are averaged: with all three at 1, every outline is scaled by 1.21.
    return 1.0f + displayTuning.morphScaleDepth * (cut[0] + cut[1] + cut[2]) / 3.0f;
}

float advanceRotation (float angle, int layer, float spinDrive, double dt) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    angle += layerTunings[(size_t) layer].spinRate * spinDrive * (float) dt;

    // Only one turn is removed per step, which keeps the angle within ±2π as long as a single step
    // stays under 2π.
    if (angle > twoPi)
        angle -= twoPi;

    if (angle < -twoPi)
        angle += twoPi;

    return angle;
}

float MeterHold::update (float peakDb, double nowSeconds) noexcept
{
    // The first call after construction or reset has no previous time, so dt is 0 and nothing
    // falls.
    const auto dt = lastTime > 0.0 ? nowSeconds - lastTime : 0.0;
    lastTime = nowSeconds;

    if (peakDb >= holdDb)
    {
        holdDb = peakDb;
        holdTime = nowSeconds;
    }
    else if (nowSeconds - holdTime > 2.0)
    {
        // Once the two-second hold has passed, it falls by 15 dB per second of frame time: 0.5 s
        // between calls drops it 7.5 dB.
        holdDb = juce::jmax (peakDb, holdDb - 15.0f * (float) dt);
    }

    return holdDb;
}

void MeterHold::reset() noexcept
{
    // With lastTime at 0, the next update takes a dt of 0.
    holdDb = -100.0f;
    holdTime = 0.0;
    lastTime = 0.0;
}
} // namespace FrameAmounts
