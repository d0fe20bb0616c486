#pragma once

#include "processor/dsp/Levels.h"

#include <juce_core/juce_core.h>

/** The coefficient of a one-pole smoother that steps once per block, for a
    time constant in seconds. It follows the length of each block as it comes,
    so the time holds whatever block size the host prepared for; the exp() is
    worked out again only when the length changes. */
class BlockSmoothing
{
public:
    explicit BlockSmoothing (double timeConstantSeconds) noexcept : timeSeconds (timeConstantSeconds) {}

    /** Starts from the coefficient for blocks of the promised size. */
    void prepare (double newSampleRate, int maximumBlockSize) noexcept
    {
        sampleRate = newSampleRate;
        blockLength = 0;
        forBlockOf (maximumBlockSize);
    }

    /** The coefficient for a block of numSamples (at least one). */
    float forBlockOf (int numSamples) noexcept
    {
        numSamples = juce::jmax (1, numSamples);

        if (numSamples != blockLength)
        {
            coefficient = Levels::onePoleSmoothing (sampleRate / (double) numSamples, timeSeconds);
            blockLength = numSamples;
        }

        return coefficient;
    }

    /** The coefficient of the latest block. */
    float get() const noexcept { return coefficient; }

private:
    double timeSeconds;
    double sampleRate = 44100.0;
    int blockLength = 0;
    float coefficient = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (BlockSmoothing)
};
