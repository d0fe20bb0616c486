#pragma once

#include "processor/dsp/BlockSmoothing.h"
#include "processor/dsp/DetectionSignal.h"
#include "processor/dsp/MultiBiquad.h"
#include "processor/equaliser/DynamicCut.h"

#include <array>

/** Six narrow dynamic cuts between 3 and 12 kHz. Each band is measured against
    the mean of itself and its neighbours, so only a band that stands out above
    the local spectrum is cut. */
class ResonanceStage
{
public:
    static constexpr int numBands = 6;
    static constexpr float q = 10.0f;

    ResonanceStage() = default;

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    /** Works in chunks of at most the prepared block size. Does nothing until prepared. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float getBandFrequency (int band) const noexcept { return bands[(size_t) band].frequency; }
    float getBandGainDb (int band) const noexcept { return bands[(size_t) band].cut.getGainDb(); }
    float getBandLevelDb (int band) const noexcept { return bands[(size_t) band].levelDb; }
    float getNeighbourMeanDb (int band) const noexcept { return bands[(size_t) band].neighbourMeanDb; }

    /** The per-chunk gain smoothing while a cut deepens and while it releases,
        as applied to the latest chunk (before the first, for chunks of the
        prepared size). */
    float getAttackSmoothing() const noexcept { return attackSmoothing.get(); }
    float getReleaseSmoothing() const noexcept { return releaseSmoothing.get(); }

private:
    struct Band
    {
        DynamicCut cut; // cuts with a bell; its full-band envelope stays unused
        float frequency = 0.0f;
        float levelDb = -100.0f;
        float neighbourMeanDb = -100.0f;
    };

    void processChunk (juce::dsp::AudioBlock<float> chunk) noexcept;
    void measureBands() noexcept;
    void updateGains (int numSamples) noexcept;
    bool hasFiniteState() const noexcept;

    std::array<Band, numBands> bands;
    DetectionSignal detection;
    double sampleRate = 0.0;
    size_t chunkSize = 1;
    BlockSmoothing attackSmoothing { 0.001 }, releaseSmoothing { 0.3 };
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (ResonanceStage)
};
