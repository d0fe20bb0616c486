#pragma once

#include "processor/equaliser/HarmonicStage.h"
#include "processor/equaliser/LoudnessCompensation.h"
#include "processor/equaliser/LowCutStage.h"
#include "processor/equaliser/PresenceStage.h"
#include "processor/equaliser/ResonanceStage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** What the harmonic stage shows the editor after each block. */
struct HarmonicDisplayValues
{
    float shelfGainDb = 0.0f;
    float shelfFrequency = 0.0f;
    float shelfQ = 1.0f;
    float fundamentalHz = 0.0f;
    std::array<float, 4> harmonicGainDb {};
    std::array<float, 4> harmonicFrequency {};
    std::array<float, 4> harmonicQ {};
};

/** The wet path of the processor: the four equaliser stages in series and the
    loudness compensation. The processor calls it in two halves because the
    waveform display taps the wet signal between the harmonic and the
    resonance stage. */
class EqualiserChain
{
public:
    EqualiserChain() = default;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void releaseResources() noexcept;

    /** High-pass, presence and harmonic stages, in place. */
    void processTonalStages (juce::AudioBuffer<float>& wet, float eqMixPercent,
                             float pitchHz, float pitchConfidence) noexcept;

    HarmonicDisplayValues getHarmonicDisplayValues() const noexcept;

    /** Resonance stage, then the compensation gain ramp, in place. */
    void processResonanceAndCompensation (juce::AudioBuffer<float>& wet, float mix) noexcept;

    const CompensationGain& getCompensationGain() const noexcept { return compensation.getAppliedGain(); }

    const LowCutStage& getLowCutStage() const noexcept { return lowCut; }
    const PresenceStage& getPresenceStage() const noexcept { return presence; }
    const HarmonicStage& getHarmonicStage() const noexcept { return harmonic; }
    const ResonanceStage& getResonanceStage() const noexcept { return resonance; }

    /** The wet path's filters as they stand, as the compensation sees them. */
    LoudnessCompensation::FilterSet getCompensatedFilters() const noexcept;

    /** The harmonic shelf's deepest cut and threshold for a mix in percent. */
    struct ShelfDepth
    {
        float maximumCutDb, thresholdDb;
    };

    static ShelfDepth shelfDepthFor (float eqMixPercent) noexcept;

private:
    void resetStages() noexcept;

    double sampleRate = 44100.0;

    LowCutStage lowCut;
    PresenceStage presence;
    HarmonicStage harmonic;
    ResonanceStage resonance;
    LoudnessCompensation compensation;

    // 10 ms, kept to the digit (0.010000001 s) the presence cut was tuned with.
    BlockSmoothing presenceSmoothing { 0.010000001 };

    JUCE_DECLARE_NON_COPYABLE (EqualiserChain)
};
