#include "processor/dsp/MultiBiquad.h"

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

using Register = juce::dsp::SIMDRegister<float>;
constexpr size_t channelsPerRegister = Register::size();
constexpr size_t maximumInSeries = 6;

/** One value for each channel of a register. */
struct alignas (Register::SIMDRegisterSize) ChannelLanes
{
    std::array<float, channelsPerRegister> values {};
};

/** Coefficients (b0, b1[, b2], a1[, a2]) and states of filters in series, for
    the channels of one register. */
template <size_t order>
struct SeriesLanes
{
    std::array<std::array<float, 2 * order + 1>, maximumInSeries> coefficients {};
    std::array<std::array<ChannelLanes, order>, maximumInSeries> states {};
};

// The recursion of filterSecondOrder and filterFirstOrder, for each filter in
// turn within every sample, with one channel per lane.
template <size_t numFilters, size_t order>
void filterLanes (SeriesLanes<order>& lanes, const std::array<float*, channelsPerRegister>& channels,
                     size_t numChannels, size_t numSamples) noexcept
{
    std::array<std::array<Register, 2 * order + 1>, numFilters> c;
    std::array<std::array<Register, order>, numFilters> state;

    for (size_t f = 0; f < numFilters; ++f)
    {
        for (size_t k = 0; k < c[f].size(); ++k)
            c[f][k] = Register::expand (lanes.coefficients[f][k]);

        for (size_t k = 0; k < order; ++k)
            state[f][k] = Register::fromRawArray (lanes.states[f][k].values.data());
    }

    ChannelLanes io;

    for (size_t i = 0; i < numSamples; ++i)
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
            io.values[ch] = channels[ch][i];

        auto in = Register::fromRawArray (io.values.data());

        for (size_t f = 0; f < numFilters; ++f)
        {
            auto& s = state[f];
            const auto out = (in * c[f][0]) + s[0];

            if constexpr (order == 2)
            {
                s[0] = (in * c[f][1]) - (out * c[f][3]) + s[1];
                s[1] = (in * c[f][2]) - (out * c[f][4]);
            }
            else
            {
                s[0] = (in * c[f][1]) - (out * c[f][2]);
            }

            in = out;
        }

        in.copyToRawArray (io.values.data());

        for (size_t ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = io.values[ch];
    }

    for (size_t f = 0; f < numFilters; ++f)
        for (size_t k = 0; k < order; ++k)
            state[f][k].copyToRawArray (lanes.states[f][k].values.data());
}

template <size_t order>
void filterLanesOfCount (size_t numFilters, SeriesLanes<order>& lanes, const std::array<float*, channelsPerRegister>& channels,
                     size_t numChannels, size_t numSamples) noexcept
{
    static_assert (maximumInSeries == 6);

    switch (numFilters)
    {
        case 1: return filterLanes<1, order> (lanes, channels, numChannels, numSamples);
        case 2: return filterLanes<2, order> (lanes, channels, numChannels, numSamples);
        case 3: return filterLanes<3, order> (lanes, channels, numChannels, numSamples);
        case 4: return filterLanes<4, order> (lanes, channels, numChannels, numSamples);
        case 5: return filterLanes<5, order> (lanes, channels, numChannels, numSamples);
        case 6: return filterLanes<6, order> (lanes, channels, numChannels, numSamples);
        default: jassertfalse; return;
    }
}

/** Runs a block through numFilters filters of one order in series, for every
    channel; states[f] points at filter f's state of channel 0, the other
    channels' states following it. */
template <size_t order>
void filterInSeries (size_t numFilters, const std::array<const float*, maximumInSeries>& coefficients,
                     const std::array<std::array<float, 2>*, maximumInSeries>& states,
                     juce::dsp::AudioBlock<float> block, size_t numChannels) noexcept
{
    for (size_t first = 0; first < numChannels; first += channelsPerRegister)
    {
        const auto count = juce::jmin (channelsPerRegister, numChannels - first);
        SeriesLanes<order> lanes;
        std::array<float*, channelsPerRegister> channels {};

        for (size_t ch = 0; ch < count; ++ch)
            channels[ch] = block.getChannelPointer (first + ch);

        for (size_t f = 0; f < numFilters; ++f)
        {
            std::copy_n (coefficients[f], lanes.coefficients[f].size(), lanes.coefficients[f].begin());

            for (size_t ch = 0; ch < count; ++ch)
                for (size_t k = 0; k < order; ++k)
                    lanes.states[f][k].values[ch] = states[f][first + ch][k];
        }

        filterLanesOfCount<order> (numFilters, lanes, channels, count, block.getNumSamples());

        for (size_t f = 0; f < numFilters; ++f)
        {
            for (size_t ch = 0; ch < count; ++ch)
            {
                for (size_t k = 0; k < order; ++k)
                {
                    auto value = lanes.states[f][k].values[ch];
                    juce::dsp::util::snapToZero (value);
                    states[f][first + ch][k] = value;
                }
            }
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
