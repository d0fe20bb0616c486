/*
 * Cuts up to six narrow resonances between 3 and 12 kHz, one chunk of at most the prepared block
 * size at a time. For each chunk the input is mixed to mono and run through six band-pass
 * detectors. Each band's level is then compared with the mean level of itself and its neighbours.
 * The excess sets a target cut, which the gain approaches with the attack or release smoothing.
 * Six peak filters at the current gains then run in series on the chunk.
 */
#include "processor/equaliser/ResonanceStage.h"

#include "processor/dsp/FilterDesign.h"

#include <cmath>

namespace
{
constexpr float lowestFrequency = 3000.0f;
constexpr float highestFrequency = 12000.0f;
// Cuts by the excess of a band over its neighbours' mean level.
constexpr GainComputer excessToCut { .thresholdDb = 8.0f, .cutPerDbAbove = 6.0f, .maximumCutDb = -6.0f };
} // namespace

void ResonanceStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // At least 1, so the chunk loop in process always advances, even for a maximum block size of
    // 0.
    chunkSize = juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize);

    // Both smoothings are prepared for full chunks; updateGains asks for the step of each chunk's
    // actual length.
    attackSmoothing.prepare (sampleRate, (int) chunkSize);
    releaseSmoothing.prepare (sampleRate, (int) chunkSize);

    // Logarithmically spaced from the lowest to the highest frequency.
    const auto span = std::log (highestFrequency / lowestFrequency);

    for (size_t l = 0; l < bands.size(); ++l)
    {
        auto& band = bands[l];
        // Band l sits at 3000 * 4^(l/5) Hz: 3000, about 3960, 5220, 6890, 9090 and 12000 Hz, each
        // about 1.32 times the one before.
        const auto nominal = std::exp (std::log (lowestFrequency) + (float) l / (float) (numBands - 1) * span);
        band.frequency = FilterDesign::effectiveFrequency (nominal, sampleRate);

        band.cut.setGainComputer (excessToCut);
        band.cut.getDetector().setTimes (1.0f, 300.0f);
        band.cut.prepare (spec);
        // The detector listens through a band-pass with the same frequency and q as the band's cut
        // bell.
        FilterDesign::setBandPass (band.cut.getDetector().filter, sampleRate, band.frequency, q);
    }

    detection.prepare ((int) chunkSize);
    prepared = true;
    reset();
}

void ResonanceStage::reset() noexcept
{
    for (auto& band : bands)
    {
        band.cut.reset();
        // Level and neighbour mean start equal, so every band's excess starts at 0 dB.
        band.levelDb = -100.0f;
        band.neighbourMeanDb = -100.0f;
    }
}

void ResonanceStage::process (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! prepared)
        return;

    // A block of 1000 samples with a chunk size of 256 runs as chunks of 256, 256, 256 and 232.
    for (size_t start = 0; start < block.getNumSamples(); start += chunkSize)
        processChunk (block.getSubBlock (start, juce::jmin (chunkSize, block.getNumSamples() - start)));

    // A NaN or infinity from the host would otherwise stay in the filter and
    // envelope states for good; start afresh instead.
    if (! (hasFiniteState() && isFinite (block)))
        reset();
}

void ResonanceStage::processChunk (juce::dsp::AudioBlock<float> chunk) noexcept
{
    detection.mixDown (chunk);
    measureBands();
    updateGains ((int) chunk.getNumSamples());

    std::array<MultiBiquad*, numBands> bells;

    for (size_t l = 0; l < bands.size(); ++l)
    {
        // Each bell is redesigned every chunk from the gain updateGains has just set.
        FilterDesign::setPeak (bands[l].cut.getCutFilter(), sampleRate, bands[l].frequency, q, bands[l].cut.getGainDb());
        bells[l] = &bands[l].cut.getCutFilter();
    }

    MultiBiquad::processInSeries (bells, chunk);
}

void ResonanceStage::measureBands() noexcept
{
    std::array<Detector*, numBands> detectors;
    for (size_t l = 0; l < bands.size(); ++l)
        detectors[l] = &bands[l].cut.getDetector();

    // Only the band envelopes matter here; the full-band envelope is skipped.
    DetectorBank::run (detectors, detection.getMono(), detection.getNumSamples(), DetectorBank::FullBand::ignore);

    for (auto& band : bands)
        band.levelDb = band.cut.getDetector().band.getLevelDb();

    for (size_t l = 0; l < bands.size(); ++l)
    {
        // The edge bands average just two levels: band 0 uses bands 0 and 1, and band 5 uses bands
        // 4 and 5. For example, levels of -20, -30 and -25 dB give a mean of -25, so the middle
        // band's excess is -5 dB.
        const auto first = l == 0 ? l : l - 1;
        const auto last = juce::jmin (l + 1, bands.size() - 1);
        auto sum = 0.0f;

        for (auto j = first; j <= last; ++j)
            sum += bands[j].levelDb;

        bands[l].neighbourMeanDb = sum / (float) (last - first + 1);
    }
}

void ResonanceStage::updateGains (int numSamples) noexcept
{
    // One step per chunk, by as much as the chunk's own length calls for.
    const auto attack = attackSmoothing.forBlockOf (numSamples);
    const auto release = releaseSmoothing.forBlockOf (numSamples);

    for (auto& band : bands)
    {
        const auto target = excessToCut.cutFor (band.levelDb - band.neighbourMeanDb);
        // Cuts are negative dB. A gain at or above the target means the cut must deepen (attack),
        // as when the gain is -2 and the target -4. A gain below it means the cut releases.
        const auto smoothing = band.cut.getGainDb() <= target ? release : attack;
        band.cut.moveTowards (target, smoothing);
    }
}

bool ResonanceStage::hasFiniteState() const noexcept
{
    // A single band with a non-finite state is enough to make process reset every band.
    for (const auto& band : bands)
        if (! band.cut.hasFiniteState())
            return false;

    return true;
}
