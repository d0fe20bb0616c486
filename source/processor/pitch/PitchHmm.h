#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The pitch tracker: a hidden Markov model over pitch bins, each with a
    voiced and an unvoiced state, stepped once per frame in the log domain.
    Voiced states move at most transitionWidth bins per frame, with weights
    falling linearly with the distance. */
class PitchHmm
{
public:
    PitchHmm (int binCount, int transitionWidth, float voicedStayProbability, float unvoicedStayProbability);

    /** Back to the state before the first frame: all probability unvoiced. */
    void reset() noexcept;

    struct Decision
    {
        bool voiced = false;
        int bin = 0;
        float probability = 0.0f;
    };

    /** Advances by one frame of per-bin observations whose total is
        voicedProbability, and returns the most likely state. */
    Decision step (const float* observations, float voicedProbability) noexcept;

    /** ln of the transition weight for a move of j bins, j = 0 .. transitionWidth. */
    const std::vector<float>& getTransitionLogWeights() const noexcept { return transitionLogWeights; }

private:
    const int binCount;
    const float logVoicedStay, logVoicedToUnvoiced, logUnvoicedStay, logUnvoicedToVoiced, logBinCount;
    const int reach; // the largest move in bins, rounded up to even
    std::vector<float> transitionLogWeights;
    std::vector<float> stayLogWeights; // logVoicedStay + transitionLogWeights, -inf up to reach
    std::vector<float> states, nextStates;
    std::vector<float> paddedVoiced; // the voiced states between reach guard cells of -inf
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (PitchHmm)
};
