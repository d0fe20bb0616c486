/*
 * Tracks pitch with a hidden Markov model kept as log probabilities: binCount voiced states, one
 * per pitch bin, followed by binCount unvoiced states. Each step keeps only the best predecessor
 * of every state, adds the log of the frame's observation and normalises so the probabilities sum
 * to 1. It then reports the largest state. After reset() the next step starts over from the
 * unvoiced states alone.
 */
#include "PitchHmm.h"

#include <algorithm>
#include <cmath>

namespace
{
// ln of "impossible": far below any reachable log probability, yet finite so
// that sums of a few of them stay comparable.
constexpr float logImpossible = -1.0e10f;
constexpr float minimumProbability = 1.0e-10f;
} // namespace

PitchHmm::PitchHmm (int bins, int transitionWidth, float voicedStay, float unvoicedStay)
    : binCount (bins),
      logVoicedStay (std::log (voicedStay)),
      logVoicedToUnvoiced (std::log (1.0f - voicedStay)),
      logUnvoicedStay (std::log (unvoicedStay)),
      logUnvoicedToVoiced (std::log (1.0f - unvoicedStay)),
      logBinCount (std::log ((float) bins)),
      states ((size_t) (2 * bins)),
      nextStates ((size_t) (2 * bins))
{
    // A negative width counts as 0, which leaves one weight, log 1 - log 1 = 0: voiced states can
    // then only stay in their own bin.
    const auto width = std::max (0, transitionWidth);
    // Triangular weights by distance j, divided by 2 * width + 1; for width 2 they are ln(1/5),
    // ln(2/15) and ln(1/15) for j = 0, 1 and 2.
    for (int j = 0; j <= width; ++j)
        transitionLogWeights.push_back (std::log (1.0f - (float) j / (float) (width + 1))
                                        - std::log ((float) (2 * width + 1)));
}

void PitchHmm::reset() noexcept
{
    std::fill (states.begin(), states.end(), 0.0f);
    std::fill (nextStates.begin(), nextStates.end(), 0.0f);
    initialised = false;
}

PitchHmm::Decision PitchHmm::step (const float* observations, float voicedProbability) noexcept
{
    const auto voiced = states.begin();
    const auto unvoiced = states.begin() + binCount;

    // After reset every voiced state is impossible and the unvoiced ones share ln(1 / binCount).
    if (! initialised)
    {
        std::fill (voiced, unvoiced, logImpossible);
        std::fill (unvoiced, states.end(), -logBinCount);
        initialised = true;
    }

    // The frame's unvoiced share is spread evenly over the unvoiced bins.
    const auto unvoicedObservation = 1.0f - voicedProbability > minimumProbability
                                         ? std::log (1.0f - voicedProbability) - logBinCount
                                         : logImpossible;

    // Under the maximum only the best predecessors matter, so moves between the two halves need
    // just these two peaks, and every unvoiced state ends with the same value.
    const auto bestVoiced = *std::max_element (voiced, unvoiced);
    const auto bestUnvoiced = *std::max_element (unvoiced, states.end());
    const auto fromVoicedToUnvoiced = bestVoiced + logVoicedToUnvoiced;
    const auto fromUnvoicedToUnvoiced = bestUnvoiced + logUnvoicedStay - logBinCount;
    const auto fromUnvoicedToVoiced = bestUnvoiced + logUnvoicedToVoiced - logBinCount;

    const auto nextUnvoiced = unvoicedObservation + std::max (fromVoicedToUnvoiced, fromUnvoicedToUnvoiced);
    std::fill (nextStates.begin() + binCount, nextStates.end(), nextUnvoiced);

    // Best voiced predecessor of every bin, one move distance at a time so the
    // inner loop runs over contiguous bins.
    float* __restrict nextVoiced = nextStates.data();
    const float* __restrict previousVoiced = states.data();
    std::fill (nextVoiced, nextVoiced + binCount, fromUnvoicedToVoiced);
    const auto width = (int) transitionLogWeights.size() - 1;

    for (int move = -width; move <= width; ++move)
    {
        const auto weight = logVoicedStay + transitionLogWeights[(size_t) std::abs (move)];
        // These bounds keep i + move inside the bins: with 10 bins and move 2, i runs from 0 to 7
        // and reads bins 2 to 9.
        const auto first = std::max (0, -move), end = std::min (binCount, binCount - move);

        for (int i = first; i < end; ++i)
            nextVoiced[i] = std::max (nextVoiced[i], previousVoiced[i + move] + weight);
    }

    // observations must hold binCount per-bin probabilities for this frame.
    for (int i = 0; i < binCount; ++i)
        nextVoiced[i] += observations[i] > minimumProbability ? std::log (observations[i]) : logImpossible;

    // Normalise so the states' probabilities sum to 1.
    const auto peak = std::max_element (nextStates.begin(), nextStates.end()); // the first of equals
    // The first of equal maxima wins, so a voiced bin beats an unvoiced one of the same value.
    const auto mostLikely = (int) std::distance (nextStates.begin(), peak);
    const auto peakValue = *peak;
    double sum = 0.0;
    for (const auto value : nextStates)
        if (value - peakValue > -100.0f) // the rest add nothing a float can hold
            sum += std::exp ((double) (value - peakValue));

    const auto logTotal = peakValue + (float) std::log (sum);
    for (auto& value : nextStates)
        value -= logTotal;

    std::swap (states, nextStates);

    Decision decision;
    decision.voiced = mostLikely < binCount;
    decision.bin = decision.voiced ? mostLikely : mostLikely - binCount;
    // The chosen state's normalised probability, in (0, 1].
    decision.probability = std::exp (states[(size_t) mostLikely]);
    return decision;
}
