#pragma once

#include "processor/pitch/PitchAnalysisSettings.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

/** The per-frame half of the pitch analysis: turns one frame into a
    probability per pitch bin (probabilistic YIN: a prior over 100 thresholds
    spread over the dips of the cumulative mean normalised difference, with
    octave-error correction). Everything is allocated at construction. */
class ProbabilisticYin
{
public:
    ProbabilisticYin (const PitchAnalysisSettings&, const PitchFrameGeometry&);

    /** Analyses geometry.windowLength samples. Fills the per-bin observation
        probabilities and returns their total, the voiced probability. */
    float analyse (const float* frame) noexcept;

    /** Per-bin probabilities of the last frame. */
    const std::vector<float>& getObservations() const noexcept { return observations; }

    /** d'(t) of the last frame for t = 0 .. maxLag. */
    const std::vector<float>& getNormalisedDifference() const noexcept { return normalisedDifference; }

    /** P(t) of the last frame for t = 0 .. maxLag, after octave correction. */
    const std::vector<float>& getLagProbabilities() const noexcept { return lagProbabilities; }

    /** A d'(t) at or below this means the frame repeats after t samples to
        within the rounding of the difference function: such a lag keeps its
        probability, since no longer period can fit better and the rounding
        noise at the multiples would otherwise pick an octave at random. */
    static constexpr float exactPeriodicityFloor = 1.0e-4f;

    /** The energy of count samples, summed in double. */
    static double sumOfSquares (const float* x, int count) noexcept;

private:
    bool computeNormalisedDifference (const float* frame) noexcept;
    void spreadThresholdPrior() noexcept;
    void correctOctaveErrors() noexcept;
    void moveToMultiple (int lag, int multiple) noexcept;

    /** The lag between samples where a dip of d' bottoms out, and its value there. */
    struct DipBottom { float lag; float value; };
    DipBottom bottomFromBelow (int lag) const noexcept;
    float bottomFromAbove (int lag) const noexcept;
    float collectObservations() noexcept;

    const PitchFrameGeometry geometry;
    const double analysisRate;
    const float minimumFrequency;
    const bool octaveCorrection;

    juce::dsp::FFT fft;
    std::vector<float> centredFrame;
    std::vector<std::complex<float>> packedSignal, packedSpectrum;
    std::vector<float> correlationBuffer; // 2 * fft size, as the real inverse FFT wants
    std::vector<float> normalisedDifference, lagProbabilities, observations, thresholdWeights;
    std::vector<int> dips;
    std::vector<int> firstDipBelow; // per threshold: its lag, or -1 when no dip is below it

    JUCE_DECLARE_NON_COPYABLE (ProbabilisticYin)
};
