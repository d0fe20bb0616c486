#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "processor/equaliser/HarmonicStage.h"
#include "processor/equaliser/LowCutStage.h"
#include "processor/equaliser/PresenceStage.h"
#include "processor/equaliser/ResonanceStage.h"

#include <cmath>
#include <functional>
#include <memory>

// Signals and measurements shared by the equaliser tests.
namespace testing_support
{
inline float sine (double frequency, double sampleRate, long long index, float amplitude)
{
    return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) index / sampleRate);
}

/** Noise falling at 3 dB per octave (Kellet's economy filter over white
    noise), the same sequence for the same seed. */
class PinkNoise
{
public:
    explicit PinkNoise (juce::int64 seed = 1) : random (seed) {}

    float next()
    {
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        b0 = 0.99765f * b0 + white * 0.0990460f;
        b1 = 0.96300f * b1 + white * 0.2965164f;
        b2 = 0.57000f * b2 + white * 1.0526913f;
        return 0.05f * (b0 + b1 + b2 + white * 0.1848f);
    }

private:
    juce::Random random;
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
};

/** Amplitude of the component at frequency in samples [start, end) of a channel
    (a single-bin DFT; the span should hold whole periods or many of them). */
inline double componentAmplitude (const float* samples, int start, int end, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;

    for (int i = start; i < end; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += samples[i] * std::cos (phase);
        im -= samples[i] * std::sin (phase);
    }

    return 2.0 * std::sqrt (re * re + im * im) / (end - start);
}

inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

/** Runs a block processor over numSamples samples of generator (one value per
    frame, copied to every channel) in blocks of blockSize; returns the output. */
inline juce::AudioBuffer<float> runInBlocks (const std::function<void (juce::dsp::AudioBlock<float>)>& process,
                                             int numChannels, int numSamples, int blockSize,
                                             const std::function<float (long long)>& generator)
{
    juce::AudioBuffer<float> output (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = generator (i);
        for (int ch = 0; ch < numChannels; ++ch)
            output.setSample (ch, i, value);
    }

    juce::dsp::AudioBlock<float> whole (output);

    for (int start = 0; start < numSamples; start += blockSize)
        process (whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, numSamples - start)));

    return output;
}
/** One equaliser stage behind a common face, driven as the processor drives it. */
struct StageDriver
{
    virtual ~StageDriver() = default;
    virtual void prepare (const juce::dsp::ProcessSpec&) = 0;
    virtual void process (juce::dsp::AudioBlock<float>) = 0;
};

template <typename Stage>
struct PlainStageDriver final : StageDriver
{
    void prepare (const juce::dsp::ProcessSpec& spec) override { stage.prepare (spec); }
    void process (juce::dsp::AudioBlock<float> block) override { stage.process (block); }
    Stage stage;
};

/** The low cut as the processor runs it: 24 dB/octave. */
struct LowCutDriver final : StageDriver
{
    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        stage.setSlope (24);
        stage.prepare (spec);
    }

    void process (juce::dsp::AudioBlock<float> block) override { stage.process (block); }
    LowCutStage stage;
};

/** The presence stage as the processor runs it: relative mode and 10 ms of
    gain smoothing at the rate of the actual blocks. */
struct PresenceDriver final : StageDriver
{
    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        sampleRate = spec.sampleRate;
        stage.prepare (spec);
    }

    void process (juce::dsp::AudioBlock<float> block) override
    {
        const auto blockRate = sampleRate / (double) juce::jmax ((size_t) 1, block.getNumSamples());
        stage.setRelativeMode (true);
        stage.setGainSmoothing ((float) (1.0 - std::exp (-1.0 / (blockRate * 0.01))));
        stage.process (block);
    }

    PresenceStage stage;
    double sampleRate = 0.0;
};

/** The harmonic stage with a steady pitch, as the processor runs it at mix 100. */
struct HarmonicDriver final : StageDriver
{
    void prepare (const juce::dsp::ProcessSpec& spec) override { stage.prepare (spec); }

    void process (juce::dsp::AudioBlock<float> block) override
    {
        stage.setPitch (pitchHz, pitchProbability);
        stage.process (block);
    }

    HarmonicStage stage;
    float pitchHz = 220.0f, pitchProbability = 0.9f;
};

enum class StageKind
{
    lowCut,
    presence,
    harmonic,
    resonance
};

inline std::unique_ptr<StageDriver> makeStage (StageKind kind)
{
    switch (kind)
    {
        case StageKind::lowCut: return std::make_unique<LowCutDriver>();
        case StageKind::presence: return std::make_unique<PresenceDriver>();
        case StageKind::harmonic: return std::make_unique<HarmonicDriver>();
        case StageKind::resonance: return std::make_unique<PlainStageDriver<ResonanceStage>>();
    }

    return nullptr;
}

inline const char* stageName (StageKind kind)
{
    switch (kind)
    {
        case StageKind::lowCut: return "LowCut";
        case StageKind::presence: return "Presence";
        case StageKind::harmonic: return "Harmonic";
        case StageKind::resonance: return "Resonance";
    }

    return "";
}
} // namespace testing_support
