/*
 * Checks PitchHmm's step against a plain Viterbi step written out in this file. ReferenceTracker
 * keeps one voiced and one unvoiced log-probability per bin. Each step picks the best predecessor
 * for every state, adds the log observation, takes the most likely state and renormalises.
 * RandomObservations makes drifting, silent, stray and fully voiced frames. The test feeds both
 * trackers the same frames over several sizes, resets both mid-run, and requires the same decision
 * on every frame.
 */
#include "processor/pitch/PitchHmm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
/** The tracker's step written out plainly: every voiced state looks at every
    predecessor within reach, the normalisation sums over every state. The
    tracker computes the same in a faster order. */
class ReferenceTracker
{
public:
    // The transition weights come from the tracker under test, so only the order of work is
    // compared, not the jump costs. They are indexed by the distance |i - from|, which never
    // exceeds width.
    ReferenceTracker (int bins, int maximumMove, float voicedStay, float unvoicedStay, std::vector<float> logWeights)
        : binCount (bins), width (maximumMove), logVoicedStay (std::log (voicedStay)),
          logVoicedToUnvoiced (std::log (1.0f - voicedStay)), logUnvoicedStay (std::log (unvoicedStay)),
          logUnvoicedToVoiced (std::log (1.0f - unvoicedStay)), logBinCount (std::log ((float) bins)),
          transitionLogWeights (std::move (logWeights))
    {
        reset();
    }

    void reset()
    {
        // Voiced states start impossible and the unvoiced ones share all the mass evenly, 1/bins
        // each, so the first frame always starts from unvoiced.
        voiced.assign ((size_t) binCount, logImpossible);
        unvoiced.assign ((size_t) binCount, -logBinCount);
    }

    PitchHmm::Decision step (const std::vector<float>& observations, float voicedProbability)
    {
        // Starts below logImpossible so that even an all-impossible row sets a maximum.
        float bestVoiced = logImpossible * 2.0f, bestUnvoiced = logImpossible * 2.0f;
        for (int i = 0; i < binCount; ++i)
        {
            bestVoiced = std::max (bestVoiced, voiced[(size_t) i]);
            bestUnvoiced = std::max (bestUnvoiced, unvoiced[(size_t) i]);
        }

        // The unvoiced share of a frame is spread over every bin: with p = 0.4 and 10 bins, each
        // unvoiced state observes log(0.06). When p = 1 this is impossible.
        const auto unvoicedObservation = 1.0f - voicedProbability > 1.0e-10f
                                             ? std::log (1.0f - voicedProbability) - logBinCount
                                             : logImpossible;
        // Every unvoiced state gets this same value whatever its bin, so one value fills all of
        // them.
        const auto nextUnvoiced = unvoicedObservation + std::max (bestVoiced + logVoicedToUnvoiced,
                                                                  bestUnvoiced + logUnvoicedStay - logBinCount);

        std::vector<float> next ((size_t) (2 * binCount), nextUnvoiced);
        for (int i = 0; i < binCount; ++i)
        {
            // Entering voicing from the best unvoiced state is spread over bins, just as leaving
            // it is.
            auto best = bestUnvoiced + logUnvoicedToVoiced - logBinCount;
            // The window is clamped to the range. Width 0 allows only staying in the same bin, and
            // a width wider than the range (10 bins, width 25) reaches every bin.
            for (int from = std::max (0, i - width); from <= std::min (binCount - 1, i + width); ++from)
                best = std::max (best, voiced[(size_t) from] + (logVoicedStay + transitionLogWeights[(size_t) std::abs (i - from)]));

            const auto o = observations[(size_t) i];
            next[(size_t) i] = best + (o > 1.0e-10f ? std::log (o) : logImpossible);
        }

        // On ties the lowest index wins, so a voiced state beats an unvoiced one of equal value.
        int mostLikely = 0;
        for (int s = 1; s < 2 * binCount; ++s)
            if (next[(size_t) s] > next[(size_t) mostLikely])
                mostLikely = s;

        const auto peak = next[(size_t) mostLikely];
        // A log-sum-exp taken relative to the peak. Terms more than 100 below it, the impossible
        // states among them, add nothing.
        double sum = 0.0;
        for (const auto value : next)
            if (value - peak > -100.0f)
                sum += std::exp ((double) (value - peak));

        // Subtracting logTotal makes the voiced and unvoiced probabilities together sum to 1.
        const auto logTotal = peak + (float) std::log (sum);
        for (int i = 0; i < binCount; ++i)
        {
            voiced[(size_t) i] = next[(size_t) i] - logTotal;
            unvoiced[(size_t) i] = next[(size_t) (binCount + i)] - logTotal;
        }

        PitchHmm::Decision decision;
        // With 10 bins, index 13 means unvoiced in bin 3.
        decision.voiced = mostLikely < binCount;
        decision.bin = decision.voiced ? mostLikely : mostLikely - binCount;
        decision.probability = std::exp (decision.voiced ? voiced[(size_t) decision.bin] : unvoiced[(size_t) decision.bin]);
        return decision;
    }

private:
    static constexpr float logImpossible = -1.0e10f;

    const int binCount, width;
    const float logVoicedStay, logVoicedToUnvoiced, logUnvoicedStay, logUnvoicedToVoiced, logBinCount;
    const std::vector<float> transitionLogWeights;
    std::vector<float> voiced, unvoiced;
};

/** Observations as the per-frame analysis gives them: a few bins holding a
    share, near a pitch that drifts by up to a little more than the tracker's
    reach per frame (so moves at, inside and beyond the width all occur), now
    and then a stray bin elsewhere, nothing at all, or everything voiced. */
class RandomObservations
{
public:
    // Drift reaches two bins past width, so moves beyond the tracker's reach occur.
    RandomObservations (int bins, int width) : observations ((size_t) bins), drift (-width - 2, width + 2) {}

    float next (std::mt19937& random)
    {
        const auto bins = (int) observations.size();
        std::fill (observations.begin(), observations.end(), 0.0f);
        std::uniform_int_distribution<int> kind (0, 5), anyBin (0, bins - 1), near (-3, 3), peaks (1, 4);
        std::uniform_real_distribution<float> share (0.0f, 1.0f);

        pitch = juce::jlimit (0, bins - 1, pitch + drift (random));
        // Kind 0 gives an empty frame, 1 a fully voiced one, and 2 a frame whose last peak may
        // land anywhere.
        const auto k = kind (random);
        if (k == 0)
            return 0.0f;

        float total = 0.0f;
        for (int p = peaks (random); p > 0; --p)
        {
            const auto bin = k == 2 && p == 1 ? anyBin (random) : juce::jlimit (0, bins - 1, pitch + near (random));
            // Each peak takes a random part of what is left, so the total stays below 1.
            const auto value = (1.0f - total) * share (random);
            observations[(size_t) bin] += value;
            total += value;
        }

        if (k == 1) // all of it voiced: the unvoiced states become impossible
        {
            // The rest goes to the pitch bin, so the observations sum to exactly 1 and the
            // returned 1 makes every unvoiced state impossible.
            observations[(size_t) pitch] += 1.0f - total;
            return 1.0f;
        }

        // The voiced probability returned equals the sum placed in the bins.
        return total;
    }

    std::vector<float> observations;

private:
    std::uniform_int_distribution<int> drift;
    int pitch = 0;
};
} // namespace

TEST (PitchHmmTest, StepMatchesAPlainViterbiStepOnRandomObservations)
{
    struct Case { int bins, width; float voicedStay, unvoicedStay; };
    // Widths odd and even, zero, and wider than the whole range.
    const Case cases[] = { { 640, 25, 0.99f, 0.99f }, { 480, 30, 0.99f, 0.95f }, { 40, 4, 0.9f, 0.99f },
                           { 30, 1, 0.99f, 0.9f },    { 12, 0, 0.99f, 0.99f },   { 10, 25, 0.8f, 0.8f } };
    // The fixed seed makes each run see the same frames.
    std::mt19937 random (11);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bins) + " bins, width " + juce::String (c.width));
        PitchHmm tracker (c.bins, c.width, c.voicedStay, c.unvoicedStay);
        ReferenceTracker reference (c.bins, c.width, c.voicedStay, c.unvoicedStay, tracker.getTransitionLogWeights());
        RandomObservations frames (c.bins, c.width);

        for (int frame = 0; frame < 400; ++frame)
        {
            // The reset comes after 250 frames of history, so a reset that leaves stale state
            // would show as a mismatch.
            if (frame == 250)
            {
                tracker.reset();
                reference.reset();
            }

            const auto voicedProbability = frames.next (random);
            const auto expected = reference.step (frames.observations, voicedProbability);
            const auto actual = tracker.step (frames.observations.data(), voicedProbability);

            ASSERT_EQ (actual.voiced, expected.voiced) << "frame " << frame;
            ASSERT_EQ (actual.bin, expected.bin) << "frame " << frame;
            // ASSERT_FLOAT_EQ allows a few ULPs, enough for a different summation order.
            ASSERT_FLOAT_EQ (actual.probability, expected.probability) << "frame " << frame;
        }
    }
}
