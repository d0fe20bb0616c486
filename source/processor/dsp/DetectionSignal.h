#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** The mono signal a dynamic stage listens to. It grows when a block is longer
    than prepared; otherwise it never allocates. */
class DetectionSignal
{
public:
    DetectionSignal() = default;

    void prepare (int maximumBlockSize);

    /** The sum of the block's channels divided by max (channels, 1). */
    void mixDown (const juce::dsp::AudioBlock<const float>& block) noexcept;

    const float* getMono() const noexcept { return mono.data(); }
    size_t getNumSamples() const noexcept { return numSamples; }

private:
    std::vector<float> mono;
    size_t numSamples = 0;

    JUCE_DECLARE_NON_COPYABLE (DetectionSignal)
};

/** False when any sample of the block is NaN or infinite. */
bool isFinite (const juce::dsp::AudioBlock<const float>& block) noexcept;
