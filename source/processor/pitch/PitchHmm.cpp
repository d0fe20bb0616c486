#include "processor/pitch/PitchHmm.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// ln of "impossible": far below any reachable log probability, yet finite so
// that sums of a few of them stay comparable.
constexpr float logImpossible = -1.0e10f;
constexpr float minimumProbability = 1.0e-10f;

constexpr int roundUpToEven (int n) noexcept { return n + n % 2; }
} // namespace

PitchHmm::PitchHmm (int bins, int transitionWidth, float voicedStay, float unvoicedStay)
    : binCount (bins),
      logVoicedStay (std::log (voicedStay)),
      logVoicedToUnvoiced (std::log (1.0f - voicedStay)),
      logUnvoicedStay (std::log (unvoicedStay)),
      logUnvoicedToVoiced (std::log (1.0f - unvoicedStay)),
      logBinCount (std::log ((float) bins)),
      reach (roundUpToEven (std::max (0, transitionWidth))),
      states ((size_t) (2 * bins)),
      nextStates ((size_t) (2 * bins)),
      paddedVoiced ((size_t) (bins + 2 * reach), -std::numeric_limits<float>::infinity())
{
    const auto width = std::max (0, transitionWidth);
    for (int j = 0; j <= width; ++j)
    {
        transitionLogWeights.push_back (std::log (1.0f - (float) j / (float) (width + 1))
                                        - std::log ((float) (2 * width + 1)));
        stayLogWeights.push_back (logVoicedStay + transitionLogWeights.back());
    }

    // A move one bin beyond the width, when the width is odd, can never win.
    stayLogWeights.resize ((size_t) reach + 1, -std::numeric_limits<float>::infinity());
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

    if (! initialised)
    {
        std::fill (voiced, unvoiced, logImpossible);
        std::fill (unvoiced, states.end(), -logBinCount);
        initialised = true;
    }

    const auto unvoicedObservation = 1.0f - voicedProbability > minimumProbability
                                         ? std::log (1.0f - voicedProbability) - logBinCount
                                         : logImpossible;

    const auto bestVoiced = juce::FloatVectorOperations::findMaximum (states.data(), binCount);
    const auto bestUnvoiced = juce::FloatVectorOperations::findMaximum (states.data() + binCount, binCount);
    const auto fromVoicedToUnvoiced = bestVoiced + logVoicedToUnvoiced;
    const auto fromUnvoicedToUnvoiced = bestUnvoiced + logUnvoicedStay - logBinCount;
    const auto fromUnvoicedToVoiced = bestUnvoiced + logUnvoicedToVoiced - logBinCount;

    const auto nextUnvoiced = unvoicedObservation + std::max (fromVoicedToUnvoiced, fromUnvoicedToUnvoiced);
    std::fill (nextStates.begin() + binCount, nextStates.end(), nextUnvoiced);

    // Best voiced predecessor of every bin, two move distances at a time so
    // the inner loop runs over contiguous bins and stores half as often.
    // Moves of -j and +j bins share a weight, so the larger of their two
    // states is taken before adding it. The guard cells of -inf around the
    // copied states stand for the bins beyond the range, so every distance
    // covers all bins without bounds.
    std::copy (voiced, unvoiced, paddedVoiced.begin() + reach);
    const float* __restrict previousVoiced = paddedVoiced.data() + reach;
    float* __restrict nextVoiced = nextStates.data();

    for (int i = 0; i < binCount; ++i)
        nextVoiced[i] = std::max (fromUnvoicedToVoiced, previousVoiced[i] + stayLogWeights[0]);

    for (int j = 1; j < reach; j += 2)
    {
        const auto nearWeight = stayLogWeights[(size_t) j], farWeight = stayLogWeights[(size_t) j + 1];
        for (int i = 0; i < binCount; ++i)
        {
            const auto fromNear = std::max (previousVoiced[i - j], previousVoiced[i + j]) + nearWeight;
            const auto fromFar = std::max (previousVoiced[i - j - 1], previousVoiced[i + j + 1]) + farWeight;
            nextVoiced[i] = std::max (nextVoiced[i], std::max (fromNear, fromFar));
        }
    }

    for (int i = 0; i < binCount; ++i)
        nextVoiced[i] += observations[i] > minimumProbability ? std::log (observations[i]) : logImpossible;

    // Normalise so the states' probabilities sum to 1.
    const auto peakValue = juce::FloatVectorOperations::findMaximum (nextStates.data(), 2 * binCount);
    // The first of equals. Every state is finite, so the peak is found; were
    // one ever NaN, the index would still stay inside the states.
    const auto mostLikely = std::min (2 * binCount - 1, (int) std::distance (nextStates.begin(),
                                                                             std::find (nextStates.begin(), nextStates.end(), peakValue)));
    // States more than 100 below the peak add nothing a float can hold.
    double sum = 0.0;
    for (int i = 0; i < binCount; ++i)
        if (nextVoiced[i] - peakValue > -100.0f)
            sum += std::exp ((double) (nextVoiced[i] - peakValue));

    // The unvoiced states all hold nextUnvoiced: one exp serves them all,
    // still added state by state so the total is the plain sum over states.
    if (nextUnvoiced - peakValue > -100.0f)
    {
        const auto unvoicedShare = std::exp ((double) (nextUnvoiced - peakValue));
        for (int i = 0; i < binCount; ++i)
            sum += unvoicedShare;
    }

    const auto logTotal = peakValue + (float) std::log (sum);
    for (auto& value : nextStates)
        value -= logTotal;

    std::swap (states, nextStates);

    Decision decision;
    decision.voiced = mostLikely < binCount;
    decision.bin = decision.voiced ? mostLikely : mostLikely - binCount;
    decision.probability = std::exp (states[(size_t) mostLikely]);
    return decision;
}
