#pragma once

#include "common/TransportPlayHead.h"
#include "processor/AudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace testing_support
{

/** True when work calls new or delete on the calling thread, as JUCE's
    allocation checker sees it. */
bool allocatesDuring (const std::function<void()>& work);

/** Delivers every message waiting on the message thread's queue. */
void dispatchPendingMessages();

void setParameter (AudioProcessor&, const juce::String& id, float realValue);

/** Fills every channel with generator (channel, sampleIndexFromStart). */
void fill (juce::AudioBuffer<float>&, long long startSample,
           const std::function<float (int, long long)>& generator);

/** A prepared stereo processor with the transport playing. */
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 48000.0, int blockSize = 512, int channels = 2);

    /** Runs numBlocks blocks of the generator through the processor; returns
        the last block's output. */
    juce::AudioBuffer<float> run (int numBlocks, const std::function<float (int, long long)>& generator);

    AudioProcessor processor;
    TransportPlayHead playHead;
    juce::MidiBuffer midi;
    double sampleRate;
    int blockSize;
    int channels;
    long long position = 0;
};
} // namespace testing_support
