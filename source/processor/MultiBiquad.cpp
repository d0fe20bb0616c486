#include "MultiBiquad.h"

namespace
{
// The filter order follows the size of the coefficient set, and a filter
// reallocates its state when that order changes: the set is therefore created
// at its final size and never resized.
juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficients (MultiBiquad::Order order)
{
    if (order == MultiBiquad::Order::first)
        return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);

    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}
} // namespace

MultiBiquad::MultiBiquad (Order order)
    : filters (makeCoefficients (order))
{
    noteCoefficientsChanged();
}

void MultiBiquad::prepare (const juce::dsp::ProcessSpec& spec)
{
    filters.prepare (spec);
    numPreparedChannels = spec.numChannels;
    lastDesign = {};
    statesAreZero = true;
}

void MultiBiquad::reset() noexcept
{
    filters.reset();
    statesAreZero = true;
}

void MultiBiquad::setCoefficients (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
{
    jassert (filters.state->getFilterOrder() == 2);
    *filters.state = std::array<float, 6> { b0, b1, b2, a0, a1, a2 };
    noteCoefficientsChanged();
}

void MultiBiquad::setFirstOrderCoefficients (float b0, float b1, float a1) noexcept
{
    jassert (filters.state->getFilterOrder() == 1);
    *filters.state = std::array<float, 4> { b0, b1, 1.0f, a1 };
    noteCoefficientsChanged();
}

void MultiBiquad::noteCoefficientsChanged() noexcept
{
    // Stored as b0, b1[, b2], a1[, a2]: with b0 = 1 and b = a, a zero state gives
    // y = x and stays zero (x · b - x · a = 0), whatever the poles.
    const auto* c = filters.state->getRawCoefficients();
    const auto order = filters.state->getFilterOrder();
    isIdentity = juce::exactlyEqual (c[0], 1.0f);

    for (size_t i = 1; i <= order; ++i)
        isIdentity = isIdentity && juce::exactlyEqual (c[i], c[order + i]);
}

bool MultiBiquad::startDesign (const Design& design) noexcept
{
    if (design == lastDesign)
        return false;

    lastDesign = design;
    return true;
}

void MultiBiquad::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), numPreparedChannels);

    if (numChannels == 0 || block.getNumSamples() == 0 || (isIdentity && statesAreZero))
        return;

    statesAreZero = false;
    auto channels = block.getSubsetChannelBlock (0, numChannels);
    filters.process (juce::dsp::ProcessContextReplacing<float> (channels));
}

void MultiBiquad::processFirstChannel (const float* input, float* output, size_t numSamples) noexcept
{
    jassert (numPreparedChannels > 0);

    if (numPreparedChannels == 0 || numSamples == 0)
        return;

    statesAreZero = false;

    const juce::dsp::AudioBlock<const float> inputBlock (&input, 1, numSamples);
    juce::dsp::AudioBlock<float> outputBlock (&output, 1, numSamples);
    filters.process (juce::dsp::ProcessContextNonReplacing<float> (inputBlock, outputBlock));
}
