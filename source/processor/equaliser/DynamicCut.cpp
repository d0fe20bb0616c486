/*
 * Shared state of a dynamic cut: prepare and reset return the filter, the detector and the levels
 * to silence, detectedCutDb turns the envelopes into a cut through the gain computer, and
 * hasFiniteState reports NaN or infinity.
 */
#include "processor/equaliser/DynamicCut.h"

#include <cmath>

void DynamicCut::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    cutFilter.prepare (spec);
    detector.prepare (spec.sampleRate);
    reset();
}

void DynamicCut::reset() noexcept
{
    cutFilter.reset();
    detector.reset();
    gainDb = 0.0f;
    bandLevelDb = -100.0f;
    relativeLevelDb = -100.0f;
}

float DynamicCut::detectedCutDb() noexcept
{
    // Stored before the quiet check, so the band level keeps following while relativeLevelDb holds
    // its last value.
    bandLevelDb = detector.band.getLevelDb();

    if (detector.fullBand.getPower() < 1.0e-5f)
        return 0.0f;

    relativeLevelDb = bandLevelDb - detector.fullBand.getLevelDb();
    return computer.cutFor (relativeMode ? relativeLevelDb : bandLevelDb);
}

bool DynamicCut::hasFiniteState() const noexcept
{
    return std::isfinite (detector.band.getPower()) && std::isfinite (detector.fullBand.getPower())
        && std::isfinite (gainDb);
}
