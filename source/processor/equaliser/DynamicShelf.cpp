#include "processor/equaliser/DynamicShelf.h"

#include "processor/equaliser/DynamicBand.h"
#include "processor/dsp/FilterDesign.h"

#include <cmath>

void DynamicShelf::setTimes (float attackMs, float releaseMs) noexcept
{
    detector.setTimes (attackMs, releaseMs);
}

void DynamicShelf::setDepth (float newMaximumCutDb, float newThresholdDb) noexcept
{
    maximumCutDb = newMaximumCutDb;
    thresholdDb = newThresholdDb;
}

void DynamicShelf::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    shelfFilter.prepare (spec);
    detector.prepare (spec.sampleRate);
    reset();
}

void DynamicShelf::reset() noexcept
{
    shelfFilter.reset();
    detector.reset();
    gainDb = 0.0f;
}

Detector& DynamicShelf::startDetection (float newCornerFrequency) noexcept
{
    cornerFrequency = newCornerFrequency;
    FilterDesign::setButterworthLowPass (detector.filter, sampleRate, cornerFrequency);
    return detector;
}

float DynamicShelf::computeTarget() noexcept
{
    // Below a power of 1e-5 (-50 dB) the cut releases; this also covers the
    // -60 dB full-band floor, which a measured level can never go below.
    if (detector.fullBand.getPower() < 1.0e-5f)
        return 0.0f;

    const auto lowLevelDb = detector.band.getLevelDb();
    const auto detected = relativeMode ? lowLevelDb - detector.fullBand.getLevelDb() : lowLevelDb;
    return DynamicBand::cutAboveThreshold (detected, thresholdDb, ratio, maximumCutDb);
}

MultiBiquad& DynamicShelf::designShelf (float smoothing) noexcept
{
    const auto target = computeTarget();
    gainDb += (target - gainDb) * smoothing;

    FilterDesign::setLowShelf (shelfFilter, sampleRate, cornerFrequency, q, gainDb);
    return shelfFilter;
}

bool DynamicShelf::hasFiniteState() const noexcept
{
    return std::isfinite (detector.band.getPower()) && std::isfinite (detector.fullBand.getPower())
        && std::isfinite (gainDb);
}
