#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** One filter of the wet path as the loudness compensation sees it. */
struct CompensatedFilter
{
    enum class Shape { bell, lowShelf };

    bool active = false;
    Shape shape = Shape::bell;
    float frequency = 1000.0f;
    float q = 1.0f;
    float gainDb = 0.0f;
};

/** The loudness compensation as it was applied in the last block. */
struct CompensationGain
{
    float gainDb = 0.0f;
    float linearGain = 1.0f;
    float compensationDb = 0.0f;
    float penaltyDb = 0.0f;
};

/** The gain that gives the wet signal back the loudness the cuts took away,
    so that the dry/wet blend keeps the weighted power of the input, and the
    per-block ramp that applies it. */
class LoudnessCompensation
{
public:
    static constexpr int maximumFilters = 11;   // four harmonic bells, the shelf, six resonance bells
    static constexpr int gridSize = 24;
    using FilterSet = std::array<CompensatedFilter, maximumFilters>;

    LoudnessCompensation() = default;

    /** Returns the ramp to unity gain. */
    void reset() noexcept;

    /** The compensation in dB (-24..24) for the filters as they stand. */
    float computeCompensationDb (double sampleRate, float mix, const FilterSet& filters) noexcept;

    /** How much less compensation to give while the harmonic bands cut. */
    static float computeHarmonicPenaltyDb (float mix, const std::array<float, 4>& harmonicGainsDb) noexcept;

    /** The wet gain g solving the weighted power balance of (1 - m) + m g H,
        from the weight sum and the weighted sums of |H|^2 and Re(H). */
    static double solveWetGain (double weightSum, double powerSum, double realSum, double mix) noexcept;

    /** Ramps the buffer from the last block's gain to compensation - penalty. */
    void applyCompensationRamp (juce::AudioBuffer<float>& wet, float compensationDb, float penaltyDb) noexcept;

    const CompensationGain& getAppliedGain() const noexcept { return applied; }

private:
    /** Complex values at the grid frequencies, real and imaginary parts in
        separate arrays so that the loops over the grid run in vector
        registers. */
    struct GridValues
    {
        std::array<double, gridSize> re {}, im {};
    };

    struct CachedResponse
    {
        bool valid = false;
        CompensatedFilter filter;
        double sampleRate = 0.0;
        float top = 0.0f;
        GridValues response;
    };

    void updateGrid (double sampleRate) noexcept;
    void updateResponse (CachedResponse& cache, const CompensatedFilter& filter, double sampleRate) noexcept;

    CompensationGain applied;

    // The grid and each filter's response are kept until the sample rate or
    // that filter's settings change: most blocks reuse most of them.
    double gridSampleRate = 0.0;
    float gridTop = 0.0f;
    std::array<double, gridSize> gridWeights {};
    GridValues gridZ1, gridZ2;   // e^-jw and e^-2jw
    std::array<CachedResponse, maximumFilters> responses;

    JUCE_DECLARE_NON_COPYABLE (LoudnessCompensation)
};
