/*
 * A dynamic low shelf. The detector low-passes the mono detection signal at the shelf corner, and
 * its power is compared with the full band's. The cut above the threshold is smoothed into the
 * gain of a low-shelf filter on the audio. The corner is passed in on each process call; setTimes
 * and setDepth configure the envelopes and the cut.
 */
#include "DynamicShelf.h"

#include "DynamicBand.h"
#include "FilterDesign.h"

#include <cmath>

void DynamicShelf::setTimes (float attackMs, float releaseMs) noexcept
{
    lowEnvelope.setTimes (attackMs, releaseMs);
    fullBandEnvelope.setTimes (attackMs, releaseMs);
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
    detector.prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
    lowEnvelope.prepare (spec.sampleRate);
    fullBandEnvelope.prepare (spec.sampleRate);
    reset();
}

void DynamicShelf::reset() noexcept
{
    shelfFilter.reset();
    detector.reset();
    lowEnvelope.reset();
    fullBandEnvelope.reset();
    gainDb = 0.0f;
}

float DynamicShelf::computeTarget (DetectionSignal& signal, float cornerFrequency) noexcept
{
    const auto* mono = signal.getMono();
    auto* filtered = signal.getFilteredScratch();
    const auto numSamples = signal.getNumSamples();

    // Redesigned on every call, so the corner may change from block to block.
    FilterDesign::setButterworthLowPass (detector, sampleRate, cornerFrequency);
    detector.processFirstChannel (mono, filtered, numSamples);
    PowerEnvelope::processPair (lowEnvelope, filtered, fullBandEnvelope, mono, numSamples);

    // Below a power of 1e-5 (-50 dB) the cut releases; this also covers the
    // -60 dB full-band floor, which a measured level can never go below.
    if (fullBandEnvelope.getPower() < 1.0e-5f)
        return 0.0f;

    const auto lowLevelDb = lowEnvelope.getLevelDb();
    // In relative mode, a low band at -25 dB against a full band at -15 dB detects -10 dB.
    const auto detected = relativeMode ? lowLevelDb - fullBandEnvelope.getLevelDb() : lowLevelDb;
    return DynamicBand::cutAboveThreshold (detected, thresholdDb, ratio, maximumCutDb);
}

void DynamicShelf::process (juce::dsp::AudioBlock<float> block, DetectionSignal& signal,
                            float cornerFrequency, float smoothing) noexcept
{
    const auto target = computeTarget (signal, cornerFrequency);
    // Smoothed as in DynamicBand: a gain of -4, a target of 0 and a smoothing of 0.25 give -3.
    gainDb += (target - gainDb) * smoothing;

    // There is no enabled switch here: the shelf always filters, with whatever gain the smoothing
    // has reached.
    FilterDesign::setLowShelf (shelfFilter, sampleRate, cornerFrequency, q, gainDb);
    shelfFilter.process (block);
}

bool DynamicShelf::hasFiniteState() const noexcept
{
    return std::isfinite (lowEnvelope.getPower()) && std::isfinite (fullBandEnvelope.getPower())
        && std::isfinite (gainDb);
}
