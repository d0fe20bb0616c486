#pragma once

#include <algorithm>
#include <cmath>

/** The tuning of the pitch analysis, copied into every new detector. */
struct PitchAnalysisSettings
{
    double analysisRate = 44100.0;     // rate of the (decimated) samples the detector receives
    int reserveSamples = 0;            // extra room in the input ring for one block's worth of samples
    float minimumFrequency = 50.0f;
    float maximumFrequency = 2000.0f;
    float thresholdPriorMean = 0.1f;   // mean of the prior over the YIN thresholds
    bool octaveCorrection = true;
    float hopMilliseconds = 10.0f;
    float transitionWidthSemitones = 2.5f;
    float voicedStayProbability = 0.99f;
    float unvoicedStayProbability = 0.99f;
    float minimumVoicedProbability = 0.45f;
    float minimumRms = 0.01f;
};

/** Sizes in samples and bins that follow from the settings. Lags run from
    minLag to maxLag; pitch bin i stands for minimumFrequency * 2^(i / 120) Hz. */
struct PitchFrameGeometry
{
    static constexpr int binsPerSemitone = 10;
    static constexpr int binsPerOctave = 12 * binsPerSemitone;
    static constexpr int fallbackBinCount = 480;

    int windowLength = 1;
    int hop = 1;
    int minLag = 1;
    int maxLag = 0;
    int binCount = fallbackBinCount;
    int transitionWidth = 0; // largest move between frames, in bins

    static PitchFrameGeometry from (const PitchAnalysisSettings& s) noexcept
    {
        const auto rate = s.analysisRate;
        const auto validRange = s.minimumFrequency > 0.0f && s.minimumFrequency < s.maximumFrequency;

        PitchFrameGeometry g;
        // A non-positive minimum leaves no lag to test rather than an unbounded one.
        g.maxLag = s.minimumFrequency > 0.0f ? (int) (rate / s.minimumFrequency) : 0;
        g.windowLength = 2 * g.maxLag + 1;
        g.hop = std::max (1, (int) (rate * s.hopMilliseconds / 1000.0));
        g.minLag = s.maximumFrequency > 0.0f ? (int) (rate / s.maximumFrequency) : 0;
        if (g.minLag < 2)
            g.minLag = 1;
        g.binCount = validRange ? (int) std::ceil (std::log2 (s.maximumFrequency / s.minimumFrequency) * binsPerOctave) + 1
                                : fallbackBinCount;
        g.transitionWidth = (int) (s.transitionWidthSemitones * binsPerSemitone);
        return g;
    }
};
