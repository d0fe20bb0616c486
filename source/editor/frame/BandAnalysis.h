#pragma once

#include "editor/frame/FrameAmounts.h"
#include "processor/AudioProcessor.h"
#include "processor/dsp/MultiBiquad.h"

#include <array>
#include <vector>

/** Measures, on the editor's side, how loud each analysis band is relative to
    the whole wet signal. It is the only reader of the processor's waveform
    ring: every frame it drains the ring in chunks through five filters placed
    on the published frequencies: a low-pass below the harmonic shelf's corner
    (band 0) and band-passes on the four harmonics (bands 1 to 4). The filter
    states carry over from chunk to chunk and from frame to frame. */
class BandAnalysis
{
public:
    static constexpr int numBands = FrameAmounts::numBands;
    static constexpr int maximumChunk = 4096;

    BandAnalysis();

    /** Prepares the filters for sampleRate when it differs from the prepared
        rate by 1 Hz or more, which clears their states and the band levels. */
    void followSampleRate (float sampleRate);

    /** Reads the ring until it is empty and measures every chunk. Does nothing
        before the first followSampleRate. */
    void drain (WaveformFeed&, const PublishedDisplayValues&) noexcept;

    /** The levels of the last chunk in dB relative to the whole signal, at most
        +24; -100 for silence and for a band that is out of range. */
    const std::array<float, numBands>& getBandLevelsDb() const noexcept { return bandLevelDb; }

    float getPreparedSampleRate() const noexcept { return preparedSampleRate; }

private:
    void measureChunk (int numSamples, const PublishedDisplayValues&) noexcept;
    bool designFilter (int band, const PublishedDisplayValues&) noexcept;

    std::array<MultiBiquad, numBands> bandFilters;
    std::vector<float> analysisBuffer, filteredBuffer;
    std::array<float, numBands> bandLevelDb;
    float preparedSampleRate = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (BandAnalysis)
};
