#include "processor/dsp/MultiBiquad.h"

#include <cstdint>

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
            const auto out = (in * b0) + lv1[k];
            output[k][i] = out;
            lv1[k] = (in * b1) - (out * a1) + lv2[k];
            lv2[k] = (in * b2) - (out * a2);
        }
    }

    for (size_t k = 0; k < numChains; ++k)
    {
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
    if (coefficients.getFilterOrder() == 1)
        filterFirstOrder<numChains> (coefficients.getRawCoefficients(), input, output, states, numSamples);
    else
        filterSecondOrder<numChains> (coefficients.getRawCoefficients(), input, output, states, numSamples);
}

// Four float lanes in the compiler's own vector type (SSE on x86-64, NEON on
// arm64), which unlike juce::dsp::SIMDRegister lets values move between lanes.
using Quad = float __attribute__ ((vector_size (16)));
using QuadBits = std::int32_t __attribute__ ((vector_size (16)));
constexpr size_t maximumInSeries = 6;

inline Quad select (QuadBits mask, Quad ifSet, Quad ifClear) noexcept
{
    return (Quad) (((QuadBits) ifSet & mask) | ((QuadBits) ifClear & ~mask));
}

/** Runs a block of a pair of channels through numFilters filters of one order
    in series. Lanes 0 and 1 carry the two channels through the first half of
    the filters; lanes 2 and 3 carry the same channels, two samples behind,
    through the second half. Each filter still takes its samples in order with
    the operations of filterSecondOrder or filterFirstOrder, so the result is
    that of one filter after another, but every register does the work of two
    filters. With an odd count, lanes 2 and 3 pass the last step unchanged.

    states[f] points at filter f's state of channel 0, the other channels'
    states following it. For a single channel both lanes carry it. */
template <size_t numFilters, size_t order>
void filterChannelPair (const std::array<const float*, maximumInSeries>& coefficients,
                        const std::array<std::array<float, 2>*, maximumInSeries>& states,
                        std::array<size_t, 2> channels, std::array<float*, 2> samples, size_t numSamples) noexcept
{
    constexpr auto numSteps = (numFilters + 1) / 2;
    constexpr auto numCoefficients = 2 * order + 1;
    constexpr auto secondHalfIsShort = numFilters % 2 != 0;
    constexpr QuadBits firstHalf { -1, -1, 0, 0 };
    constexpr size_t lag = 2;

    // The lanes of a second half without a filter keep zero coefficients and states.
    using Steps = std::array<std::array<Quad, order>, numSteps>;
    std::array<std::array<Quad, numCoefficients>, numSteps> c {};
    Steps state {};

    const auto filterOf = [] (size_t step, size_t lane) { return step + (lane / 2) * numSteps; };

    for (size_t step = 0; step < numSteps; ++step)
    {
        for (size_t lane = 0; lane < 4; ++lane)
        {
            if (const auto f = filterOf (step, lane); f < numFilters)
            {
                for (size_t k = 0; k < numCoefficients; ++k)
                    c[step][k][lane] = coefficients[f][k];

                for (size_t k = 0; k < order; ++k)
                    state[step][k][lane] = states[f][channels[lane % 2]][k];
            }
        }
    }

    const auto run = [&c] (Steps& stepStates, Quad in) noexcept
    {
        for (size_t step = 0; step < numSteps; ++step)
        {
            auto& z = stepStates[step];
            const auto out = (in * c[step][0]) + z[0];

            if constexpr (order == 2)
            {
                z[0] = (in * c[step][1]) - (out * c[step][3]) + z[1];
                z[1] = (in * c[step][2]) - (out * c[step][4]);
            }
            else
            {
                z[0] = (in * c[step][1]) - (out * c[step][2]);
            }

            if constexpr (secondHalfIsShort)
                in = step + 1 == numSteps ? select (firstHalf, out, in) : out;
            else
                in = out;
        }

        return in;
    };

    // Only the lanes given by the mask take their new states from a step.
    const auto keepNewStates = [&] (const Steps& before, QuadBits mask) noexcept
    {
        for (size_t step = 0; step < numSteps; ++step)
            for (size_t k = 0; k < order; ++k)
                state[step][k] = select (mask, state[step][k], before[step][k]);
    };

    auto* left = samples[0];
    auto* right = samples[1];

    // What the first half gave for the last two samples: the second half
    // takes the older one, so that a sample's way through the first half
    // need not be finished before the next sample starts.
    Quad previous {}, older {};

    // The first samples enter the first half while the second half has none
    // yet; the last ones leave the second half after the first half is done.
    const auto boundaryStep = [&] (size_t t) noexcept
    {
        const auto firstHalfRuns = t < numSamples, secondHalfRuns = t >= lag;

        if (firstHalfRuns || secondHalfRuns)
        {
            const auto before = state;
            const auto out = run (state, Quad { firstHalfRuns ? left[t] : 0.0f, firstHalfRuns ? right[t] : 0.0f, older[0], older[1] });
            keepNewStates (before, firstHalfRuns ? firstHalf : ~firstHalf);

            if (secondHalfRuns)
            {
                left[t - lag] = out[2];
                right[t - lag] = out[3];
            }

            older = previous;
            previous = out;
        }
        else
        {
            older = previous;
        }
    };

    for (size_t t = 0; t < lag; ++t)
        boundaryStep (t);

    {
        // Copies the compiler can keep in registers throughout the loop.
        auto z = state;
        auto last = previous, beforeLast = older;

        for (size_t t = lag; t < numSamples; ++t)
        {
            const auto out = run (z, Quad { left[t], right[t], beforeLast[0], beforeLast[1] });
            left[t - lag] = out[2];
            right[t - lag] = out[3];
            beforeLast = last;
            last = out;
        }

        state = z;
        previous = last;
        older = beforeLast;
    }

    for (size_t t = juce::jmax (lag, numSamples); t < numSamples + lag; ++t)
        boundaryStep (t);

    const auto numDistinctChannels = channels[0] == channels[1] ? size_t { 1 } : size_t { 2 };

    for (size_t step = 0; step < numSteps; ++step)
    {
        for (size_t lane = 0; lane < 4; ++lane)
        {
            if (const auto f = filterOf (step, lane); f < numFilters && lane % 2 < numDistinctChannels)
            {
                for (size_t k = 0; k < order; ++k)
                {
                    auto value = state[step][k][lane];
                    juce::dsp::util::snapToZero (value);
                    states[f][channels[lane % 2]][k] = value;
                }
            }
        }
    }
}

/** Runs a block through numFilters filters of one order in series, for every
    channel, a pair of channels at a time. */
template <size_t order>
void filterInSeries (size_t numFilters, const std::array<const float*, maximumInSeries>& coefficients,
                     const std::array<std::array<float, 2>*, maximumInSeries>& states,
                     juce::dsp::AudioBlock<float> block, size_t numChannels) noexcept
{
    static_assert (maximumInSeries == 6);

    for (size_t first = 0; first < numChannels; first += 2)
    {
        const auto second = juce::jmin (first + 1, numChannels - 1);
        const std::array<size_t, 2> channels { first, second };
        const std::array<float*, 2> samples { block.getChannelPointer (first), block.getChannelPointer (second) };
        const auto numSamples = block.getNumSamples();

        switch (numFilters)
        {
            case 1: filterChannelPair<1, order> (coefficients, states, channels, samples, numSamples); break;
            case 2: filterChannelPair<2, order> (coefficients, states, channels, samples, numSamples); break;
            case 3: filterChannelPair<3, order> (coefficients, states, channels, samples, numSamples); break;
            case 4: filterChannelPair<4, order> (coefficients, states, channels, samples, numSamples); break;
            case 5: filterChannelPair<5, order> (coefficients, states, channels, samples, numSamples); break;
            case 6: filterChannelPair<6, order> (coefficients, states, channels, samples, numSamples); break;
            default: jassertfalse; return;
        }
    }
}
} // namespace

MultiBiquad::MultiBiquad (Order order)
    : coefficients (makeCoefficients (order))
{
    noteCoefficientsChanged();
}

void MultiBiquad::prepare (const juce::dsp::ProcessSpec& spec)
{
    states.assign (spec.numChannels, State {});
    numPreparedChannels = spec.numChannels;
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
    const auto numSamples = block.getNumSamples();

    if (numChannels == 0 || numSamples == 0 || leavesBlocksAlone())
        return;

    statesAreZero = false;
    size_t ch = 0;

    for (; ch + 1 < numChannels; ch += 2)
    {
        auto* first = block.getChannelPointer (ch);
        auto* second = block.getChannelPointer (ch + 1);
        filterChains<2> (*coefficients, { first, second }, { first, second }, { &states[ch], &states[ch + 1] }, numSamples);
    }

    if (ch < numChannels)
    {
        auto* last = block.getChannelPointer (ch);
        filterChains<1> (*coefficients, { last }, { last }, { &states[ch] }, numSamples);
    }
}

void MultiBiquad::processInSeries (std::span<MultiBiquad* const> filters, juce::dsp::AudioBlock<float> block) noexcept
{
    // The filters that would leave the block alone drop out; the others run
    // together in groups that share their order and channel count.
    std::array<MultiBiquad*, maximumInSeries> group;
    size_t groupSize = 0;

    for (auto* filter : filters)
    {
        if (filter->leavesBlocksAlone())
            continue;

        const auto fitsGroup = groupSize == 0
                            || (groupSize < group.size()
                                && filter->coefficients->getFilterOrder() == group[0]->coefficients->getFilterOrder()
                                && filter->numPreparedChannels == group[0]->numPreparedChannels);

        if (! fitsGroup)
        {
            processGroupInSeries ({ group.data(), groupSize }, block);
            groupSize = 0;
        }

        group[groupSize++] = filter;
    }

    processGroupInSeries ({ group.data(), groupSize }, block);
}

void MultiBiquad::processGroupInSeries (std::span<MultiBiquad* const> filters, juce::dsp::AudioBlock<float> block) noexcept
{
    // A single filter is quicker with its channels interleaved in process.
    if (filters.size() == 1)
        filters[0]->process (block);

    if (filters.size() <= 1)
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), filters[0]->numPreparedChannels);

    if (numChannels == 0 || block.getNumSamples() == 0)
        return;

    std::array<const float*, maximumInSeries> coefficients {};
    std::array<State*, maximumInSeries> states {};

    for (size_t f = 0; f < filters.size(); ++f)
    {
        filters[f]->statesAreZero = false;
        coefficients[f] = filters[f]->coefficients->getRawCoefficients();
        states[f] = filters[f]->states.data();
    }

    if (filters[0]->coefficients->getFilterOrder() == 1)
        filterInSeries<1> (filters.size(), coefficients, states, block, numChannels);
    else
        filterInSeries<2> (filters.size(), coefficients, states, block, numChannels);
}
