/*
 * A dynamic peak cut. A band-pass detector on the mono detection signal and a full-band envelope
 * measure the band, and a cut is derived above the threshold. That cut is smoothed and applied
 * through a peak filter on the audio. Each block calls updateGain before applyCut; configure sets
 * the settings and both envelopes' times.
 */
#include "DynamicBand.h"

#include "FilterDesign.h"

#include <cmath>

void DynamicBand::configure (const Settings& newSettings) noexcept
{
    settings = newSettings;
    bandEnvelope.setTimes (settings.attackMs, settings.releaseMs);
    fullBandEnvelope.setTimes (settings.attackMs, settings.releaseMs);
}

void DynamicBand::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    peakFilter.prepare (spec);
    // One channel, as the detector only filters the mono mix.
    detector.prepare ({ spec.sampleRate, spec.maximumBlockSize, 1 });
    bandEnvelope.prepare (spec.sampleRate);
    fullBandEnvelope.prepare (spec.sampleRate);
    reset();
}

void DynamicBand::reset() noexcept
{
    peakFilter.reset();
    detector.reset();
    bandEnvelope.reset();
    fullBandEnvelope.reset();
    gainDb = 0.0f;
    bandLevelDb = -100.0f;
    relativeLevelDb = -100.0f;
}

float DynamicBand::computeTarget (DetectionSignal& signal) noexcept
{
    // A zero target lets the smoothed gain glide back to 0 dB rather than jump.
    if (! enabled || FilterDesign::isAboveCeiling (settings.frequency, sampleRate))
        return 0.0f;

    const auto* mono = signal.getMono();
    auto* filtered = signal.getFilteredScratch();
    const auto numSamples = signal.getNumSamples();

    FilterDesign::setBandPass (detector, sampleRate, settings.frequency, settings.q);
    detector.processFirstChannel (mono, filtered, numSamples);
    PowerEnvelope::processPair (bandEnvelope, filtered, fullBandEnvelope, mono, numSamples);

    bandLevelDb = bandEnvelope.getLevelDb();

    // Below a power of 1e-5 (-50 dB) the band releases; this also covers the
    // -60 dB full-band floor, which a measured level can never go below.
    if (fullBandEnvelope.getPower() < 1.0e-5f)
        return 0.0f;

    // A band at -30 dB against a full band at -20 dB gives -10 dB.
    relativeLevelDb = bandLevelDb - fullBandEnvelope.getLevelDb();

    const auto detected = relativeMode ? relativeLevelDb : bandLevelDb;
    return cutAboveThreshold (detected, settings.thresholdDb, settings.ratio, settings.maximumCutDb);
}

void DynamicBand::updateGain (DetectionSignal& signal, float smoothing) noexcept
{
    const auto target = computeTarget (signal);
    // One-pole step: a gain of -6, a target of -10 and a smoothing of 0.5 give -8.
    gainDb += (target - gainDb) * smoothing;
}

void DynamicBand::applyCut (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! enabled)
    {
        // When disabled, the filter is set neutral and the audio passes unfiltered.
        FilterDesign::setNeutral (peakFilter, sampleRate);
        return;
    }

    FilterDesign::setPeak (peakFilter, sampleRate, settings.frequency, settings.q, gainDb);
    peakFilter.process (block);
}

bool DynamicBand::hasFiniteState() const noexcept
{
    return std::isfinite (bandEnvelope.getPower()) && std::isfinite (fullBandEnvelope.getPower())
        && std::isfinite (gainDb);
}
