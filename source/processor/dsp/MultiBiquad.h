#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <span>
#include <vector>

/** One set of IIR coefficients shared by one filter state per channel. The
    coefficient object is written in place, so the audio thread never
    allocates when a filter is redesigned.

    The recursion is juce::dsp::IIR::Filter's, to the bit, but two channels
    run in one loop: each channel's recursion is a chain of dependent
    operations, and interleaving two of them nearly halves the cost of a
    stereo block. */
class MultiBiquad
{
public:
    enum class Order
    {
        first = 1,
        second = 2
    };

    explicit MultiBiquad (Order order = Order::second);

    /** Prepares one filter state per channel of the processing spec. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Second-order coefficients; all six are divided by a0. */
    void setCoefficients (float b0, float b1, float b2, float a0, float a1, float a2) noexcept;

    /** First-order coefficients with a0 = 1. */
    void setFirstOrderCoefficients (float b0, float b1, float a1) noexcept;

    /** What a filter was last designed from. Lets a designer skip the trigonometry
        when nothing changed since the previous block; the result is identical. */
    struct Design
    {
        int kind = -1;
        double sampleRate = 0.0;
        float frequency = 0.0f, q = 0.0f, gainDb = 0.0f;

        bool operator== (const Design&) const = default;
    };

    /** Records the design and returns true when it differs from the last one. */
    bool startDesign (const Design& design) noexcept;

    /** Filters each prepared channel of the block in place; channels beyond the
        prepared count pass unfiltered. Filter states of magnitude up to 1e-8 are
        snapped to zero after every block. A filter whose coefficients are an exact
        identity (a bell at 0 dB) and whose states are all zero would return its
        input bit for bit, so it is skipped. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Filters the block in place through each filter in turn, with the result
        of calling process on one after the other, bit for bit. The samples go
        through all the filters one at a time, a pair of channels through each
        half of the filters side by side in a vector register: the filters'
        recursions then overlap instead of each block waiting for its own. */
    static void processInSeries (std::span<MultiBiquad* const> filters, juce::dsp::AudioBlock<float> block) noexcept;

    const juce::dsp::IIR::Coefficients<float>& getCoefficients() const noexcept { return *coefficients; }

private:
    void noteCoefficientsChanged() noexcept;
    bool leavesBlocksAlone() const noexcept { return isIdentity && statesAreZero; }
    static void processGroupInSeries (std::span<MultiBiquad* const> filters, juce::dsp::AudioBlock<float> block) noexcept;

    using State = std::array<float, 2>;

    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    std::vector<State> states;
    size_t numPreparedChannels = 0;
    Design lastDesign;
    bool isIdentity = false, statesAreZero = true;

    JUCE_DECLARE_NON_COPYABLE (MultiBiquad)
};
