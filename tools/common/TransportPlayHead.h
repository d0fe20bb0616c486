#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A host transport for running the processor outside a host (the renderer,
    benchmarks and tests): playing or stopped, at a sample position. */
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        return info;
    }

    bool playing = true;
    juce::int64 position = 0;
};
