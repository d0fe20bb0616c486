#pragma once

#include "processor/dsp/BlockSmoothing.h"
#include "processor/dsp/DetectionSignal.h"
#include "processor/equaliser/DynamicBand.h"
#include "processor/equaliser/DynamicShelf.h"

#include <array>

/** Dynamic cuts that follow the pitch: four bells on harmonics 1 to 4 of a
    smoothed fundamental, and a low shelf at its tenth harmonic that cuts the
    region below it while that region dominates the signal. */
class HarmonicStage
{
public:
    static constexpr int numBands = 4;
    static constexpr int shelfHarmonic = 10;

    HarmonicStage();

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    /** The latest pitch analysis. A pitch counts only above 20 Hz with a
        probability above 0.5; otherwise the fundamental drifts to 150 Hz. */
    void setPitch (float pitchHz, float probability) noexcept;

    /** The shelf's deepest cut and threshold, in dB. */
    void setShelfDepth (float maximumCutDb, float thresholdDb) noexcept { shelf.setDepth (maximumCutDb, thresholdDb); }

    void setBandEnabled (int band, bool shouldBeEnabled) noexcept { bands[(size_t) band].setEnabled (shouldBeEnabled); }
    void setShelfEnabled (bool shouldBeEnabled) noexcept { shelf.setEnabled (shouldBeEnabled); }

    /** Does nothing until prepared. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float getFundamental() const noexcept { return fundamental; }
    const DynamicBand& getBand (int band) const noexcept { return bands[(size_t) band]; }
    std::array<float, numBands> getBandGainsDb() const noexcept;
    const DynamicShelf& getShelf() const noexcept { return shelf; }

    /** Where the shelf sits: the tenth harmonic, before any frequency limit. */
    float getShelfFrequency() const noexcept { return (float) shelfHarmonic * fundamental; }

    /** The per-block smoothing of the fundamental (100 ms) and of the cuts
        (10 ms) applied to the latest block (before the first, for blocks of
        the prepared size). */
    float getGlideSmoothing() const noexcept { return glideSmoothing.get(); }
    float getGainSmoothing() const noexcept { return gainSmoothing.get(); }

private:
    void glideFundamental (float smoothing) noexcept;
    bool shelfIsInRange() const noexcept;
    bool hasFiniteState() const noexcept;

    std::array<DynamicBand, numBands> bands;
    DynamicShelf shelf;
    DetectionSignal detection;

    double sampleRate = 0.0;
    float fundamental = 200.0f;
    float pitchHz = 0.0f, pitchProbability = 0.0f;
    BlockSmoothing glideSmoothing { 0.1 }, gainSmoothing { 0.01 };
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (HarmonicStage)
};
