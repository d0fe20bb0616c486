#include "processor/equaliser/DynamicBand.h"

#include "processor/dsp/FilterDesign.h"

#include <cmath>

void DynamicBand::configure (const Settings& newSettings) noexcept
{
    settings = newSettings;
    detector.setTimes (settings.attackMs, settings.releaseMs);
}

void DynamicBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    peakFilter.prepare (spec);
    detector.prepare (spec.sampleRate);
    reset();
}

void DynamicBand::reset() noexcept
{
    peakFilter.reset();
    detector.reset();
    gainDb = 0.0f;
    bandLevelDb = -100.0f;
    relativeLevelDb = -100.0f;
}

Detector* DynamicBand::startDetection() noexcept
{
    detecting = enabled && ! FilterDesign::isAboveCeiling (settings.frequency, sampleRate);

    if (! detecting)
        return nullptr;

    FilterDesign::setBandPass (detector.filter, sampleRate, settings.frequency, settings.q);
    return &detector;
}

float DynamicBand::computeTarget() noexcept
{
    if (! detecting)
        return 0.0f;

    bandLevelDb = detector.band.getLevelDb();

    // Below a power of 1e-5 (-50 dB) the band releases; this also covers the
    // -60 dB full-band floor, which a measured level can never go below.
    if (detector.fullBand.getPower() < 1.0e-5f)
        return 0.0f;

    relativeLevelDb = bandLevelDb - detector.fullBand.getLevelDb();

    const auto detected = relativeMode ? relativeLevelDb : bandLevelDb;
    return cutAboveThreshold (detected, settings.thresholdDb, settings.ratio, settings.maximumCutDb);
}

void DynamicBand::updateGain (float smoothing) noexcept
{
    const auto target = computeTarget();
    gainDb += (target - gainDb) * smoothing;
}

MultiBiquad* DynamicBand::designCut() noexcept
{
    if (! enabled)
    {
        FilterDesign::setNeutral (peakFilter, sampleRate);
        return nullptr;
    }

    FilterDesign::setPeak (peakFilter, sampleRate, settings.frequency, settings.q, gainDb);
    return &peakFilter;
}

bool DynamicBand::hasFiniteState() const noexcept
{
    return std::isfinite (detector.band.getPower()) && std::isfinite (detector.fullBand.getPower())
        && std::isfinite (gainDb);
}
