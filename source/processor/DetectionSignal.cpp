/*
 * Mixes a block down to one averaged mono channel for the detectors, and tests a block for
 * infinite or NaN samples.
 */
#include "DetectionSignal.h"

#include <limits>

void DetectionSignal::prepare (int maximumBlockSize)
{
    mono.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0f);
    numSamples = 0;
}

void DetectionSignal::mixDown (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    numSamples = block.getNumSamples();

    // A block longer than the prepared size grows the buffer here.
    if (mono.size() < numSamples)
        mono.resize (numSamples);

    const auto numChannels = block.getNumChannels();
    std::fill_n (mono.begin(), numSamples, 0.0f);

    for (size_t ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (mono.data(), block.getChannelPointer (ch), (int) numSamples);

    // The channels are summed, then divided: two channels at 0.5 and 0.3 give 0.4, and a single
    // channel is copied unchanged.
    if (numChannels > 1)
        juce::FloatVectorOperations::multiply (mono.data(), 1.0f / (float) numChannels, (int) numSamples);
}

// False if any sample of any channel is infinite or NaN; an empty block counts as finite.
bool isFinite (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    // Not an early-out loop, so that the compiler can vectorise it; NaN fails the comparison.
    bool finite = true;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            finite &= std::abs (samples[i]) <= std::numeric_limits<float>::max();
    }

    return finite;
}
