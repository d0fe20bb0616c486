#pragma once

#include "LowCutStage.h"
#include "PresenceStage.h"
#include "ResonanceStage.h"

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

/** The loudness compensation as it was applied in the last block. */
struct CompensationGain
{
    float gainDb = 0.0f;
    float linearGain = 1.0f;
    float compensationDb = 0.0f;
    float penaltyDb = 0.0f;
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

    const CompensationGain& getCompensationGain() const noexcept { return compensationGain; }

    const LowCutStage& getLowCutStage() const noexcept { return lowCut; }
    const PresenceStage& getPresenceStage() const noexcept { return presence; }
    const ResonanceStage& getResonanceStage() const noexcept { return resonance; }

private:
    void resetStages() noexcept;
    float presenceSmoothingFor (int numSamples) noexcept;

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
    CompensationGain compensationGain;

    LowCutStage lowCut;
    PresenceStage presence;
    ResonanceStage resonance;

    // The presence smoothing depends on the length of the actual block; it is
    // recomputed only when that length changes.
    int presenceSmoothingBlockSize = 0;
    float presenceSmoothing = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (EqualiserChain)
};
