/*
 * One IIR filter whose single coefficient set runs over every prepared channel, each channel with
 * its own two-value state. process walks the channels in pairs, running both recurrences in the
 * same sample loop, with a lone odd channel last. A filter that passes input through unchanged and
 * has zero state is skipped outright. startDesign lets callers skip recomputing coefficients when
 * the design matches the last one. The order is fixed at construction, and the setters must match
 * it.
 */
#include "MultiBiquad.h"

namespace
{
// The filter order follows the size of the coefficient set, and a filter
// reallocates its state when that order changes: the set is therefore created
// at its final size and never resized.
juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficients (MultiBiquad::Order order)
{
    // Identity coefficients: b0 = a0 = 1 and the rest 0, so y = x until set.
    if (order == MultiBiquad::Order::first)
        return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);

    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

// The transposed direct form II of juce::dsp::IIR::Filter, with the same
// operations in the same order, for numChains independent signals at once.
// Coefficients are b0, b1, b2, a1, a2 (second order) or b0, b1, a1 (first).
template <size_t numChains>
void filterSecondOrder (const float* c, std::array<const float*, numChains> input, std::array<float*, numChains> output,
                        std::array<std::array<float, 2>*, numChains> states, size_t numSamples) noexcept
{
    const auto b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    std::array<float, numChains> lv1, lv2;

    for (size_t k = 0; k < numChains; ++k)
    {
        lv1[k] = (*states[k])[0];
        lv2[k] = (*states[k])[1];
    }

    for (size_t i = 0; i < numSamples; ++i)
    {
        for (size_t k = 0; k < numChains; ++k)
        {
            const auto in = input[k][i];
            // Transposed direct form II: the output uses only the first state, and both states are
            // updated from this input and output.
            const auto out = (in * b0) + lv1[k];
            output[k][i] = out;
            lv1[k] = (in * b1) - (out * a1) + lv2[k];
            lv2[k] = (in * b2) - (out * a2);
        }
    }

    for (size_t k = 0; k < numChains; ++k)
    {
        // Flushes tiny state values to zero once per block, so a decaying tail cannot linger as
        // denormals.
        juce::dsp::util::snapToZero (lv1[k]);
        juce::dsp::util::snapToZero (lv2[k]);
        *states[k] = { lv1[k], lv2[k] };
    }
}

template <size_t numChains>
void filterFirstOrder (const float* c, std::array<const float*, numChains> input, std::array<float*, numChains> output,
                       std::array<std::array<float, 2>*, numChains> states, size_t numSamples) noexcept
{
    const auto b0 = c[0], b1 = c[1], a1 = c[2];
    std::array<float, numChains> lv1;

    for (size_t k = 0; k < numChains; ++k)
        lv1[k] = (*states[k])[0];

    for (size_t i = 0; i < numSamples; ++i)
    {
        for (size_t k = 0; k < numChains; ++k)
        {
            const auto in = input[k][i];
            const auto out = (in * b0) + lv1[k];
            output[k][i] = out;
            lv1[k] = (in * b1) - (out * a1);
        }
    }

    for (size_t k = 0; k < numChains; ++k)
    {
        juce::dsp::util::snapToZero (lv1[k]);
        (*states[k])[0] = lv1[k];
    }
}

template <size_t numChains>
void filterChains (const juce::dsp::IIR::Coefficients<float>& coefficients, std::array<const float*, numChains> input,
                   std::array<float*, numChains> output, std::array<std::array<float, 2>*, numChains> states,
                   size_t numSamples) noexcept
{
    // Chosen from the coefficient set's size, which makeCoefficients fixed by the order.
    if (coefficients.getFilterOrder() == 1)
        filterFirstOrder<numChains> (coefficients.getRawCoefficients(), input, output, states, numSamples);
    else
        filterSecondOrder<numChains> (coefficients.getRawCoefficients(), input, output, states, numSamples);
}
} // namespace

MultiBiquad::MultiBiquad (Order order)
    : coefficients (makeCoefficients (order))
{
    noteCoefficientsChanged();
}

void MultiBiquad::prepare (const juce::dsp::ProcessSpec& spec)
{
    // One zeroed state per channel; channels above this count are left untouched by process.
    states.assign (spec.numChannels, State {});
    numPreparedChannels = spec.numChannels;
    // Cleared, so the next startDesign reports a change unless its design equals a default one.
    lastDesign = {};
    statesAreZero = true;
}

void MultiBiquad::reset() noexcept
{
    std::fill (states.begin(), states.end(), State {});
    statesAreZero = true;
}

void MultiBiquad::setCoefficients (float b0, float b1, float b2, float a0, float a1, float a2) noexcept
{
    jassert (coefficients->getFilterOrder() == 2);
    *coefficients = std::array<float, 6> { b0, b1, b2, a0, a1, a2 };
    noteCoefficientsChanged();
}

void MultiBiquad::setFirstOrderCoefficients (float b0, float b1, float a1) noexcept
{
    jassert (coefficients->getFilterOrder() == 1);
    *coefficients = std::array<float, 4> { b0, b1, 1.0f, a1 };
    noteCoefficientsChanged();
}

void MultiBiquad::noteCoefficientsChanged() noexcept
{
    // Stored as b0, b1[, b2], a1[, a2]: with b0 = 1 and b = a, a zero state gives
    // y = x and stays zero (x · b - x · a = 0), whatever the poles.
    const auto* c = coefficients->getRawCoefficients();
    const auto order = coefficients->getFilterOrder();
    // For example, b0 = 1, b1 = a1 = -1.8 and b2 = a2 = 0.81 count as identity; any mismatch
    // clears it.
    isIdentity = juce::exactlyEqual (c[0], 1.0f);

    for (size_t i = 1; i <= order; ++i)
        isIdentity = isIdentity && juce::exactlyEqual (c[i], c[order + i]);
}

bool MultiBiquad::startDesign (const Design& design) noexcept
{
    // Returns false for a repeat, so the caller can keep the current coefficients.
    if (design == lastDesign)
        return false;

    lastDesign = design;
    return true;
}

void MultiBiquad::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), numPreparedChannels);
    const auto numSamples = block.getNumSamples();

    // Identity alone is not enough, since a nonzero state would still ring out, so the skip also
    // needs a zero state.
    if (numChannels == 0 || numSamples == 0 || (isIdentity && statesAreZero))
        return;

    // Stays false after any processing until reset or prepare.
    statesAreZero = false;
    size_t ch = 0;

    for (; ch + 1 < numChannels; ch += 2)
    {
        auto* first = block.getChannelPointer (ch);
        auto* second = block.getChannelPointer (ch + 1);
        filterChains<2> (*coefficients, { first, second }, { first, second }, { &states[ch], &states[ch + 1] }, numSamples);
    }

    // With three channels, 0 and 1 go through as a pair and 2 goes through alone.
    if (ch < numChannels)
    {
        auto* last = block.getChannelPointer (ch);
        filterChains<1> (*coefficients, { last }, { last }, { &states[ch] }, numSamples);
    }
}
