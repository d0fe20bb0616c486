#include "processor/dsp/DetectionSignal.h"

#include <bit>
#include <cstdint>

void DetectionSignal::prepare (int maximumBlockSize)
{
    mono.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0f);
    numSamples = 0;
}

void DetectionSignal::mixDown (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    numSamples = block.getNumSamples();

    if (mono.size() < numSamples)
        mono.resize (numSamples);

    const auto numChannels = block.getNumChannels();
    std::fill_n (mono.begin(), numSamples, 0.0f);

    for (size_t ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::add (mono.data(), block.getChannelPointer (ch), (int) numSamples);

    if (numChannels > 1)
        juce::FloatVectorOperations::multiply (mono.data(), 1.0f / (float) numChannels, (int) numSamples);
}

bool isFinite (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    // NaN and the infinities are the floats whose exponent bits are all ones;
    // adding one to the exponent field carries into the sign bit for them
    // alone. An OR of integers vectorises, a chain of float comparisons does not.
    constexpr std::uint32_t exponentBits = 0x7f800000u, exponentOne = 0x00800000u, signBit = 0x80000000u;
    std::uint32_t carries = 0;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getChannelPointer (ch);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            carries |= (std::bit_cast<std::uint32_t> (samples[i]) & exponentBits) + exponentOne;
    }

    return (carries & signBit) == 0;
}
