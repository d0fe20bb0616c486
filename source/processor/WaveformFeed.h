#pragma once

#include "processor/dsp/SpscRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** How the audio thread hands the mono wet signal to the editor's display:
    the ring waveformFifo, written by the audio thread and read by the editor's
    frame callback (a full ring drops new values and never overwrites unread
    ones), the rate of its values, and the count of open editors, without
    which nothing is written. */
struct WaveformFeed
{
    static constexpr int capacity = 96000;

    /** Audio thread: writes the channel average of the first numSamples of
        buffer, as far as there is room. */
    void pushChannelAverage (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Editor: copies up to maxCount ready values into dest and returns how
        many were taken. */
    int pop (float* dest, int maxCount) noexcept { return waveformFifo.pop (dest, maxCount); }

    int getNumReady() const noexcept { return waveformFifo.getNumReady(); }

    SpscRing waveformFifo { capacity };
    std::atomic<float> waveformSampleRate { 44100.0f };
    std::atomic<int> openEditorCount { 0 };
};
