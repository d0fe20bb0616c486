#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** The ring through which the audio thread hands the mono wet signal to the
    editor's display. Single producer (audio thread), single consumer (the
    editor's frame callback); one slot always stays free, so a full ring drops
    new values and never overwrites unread ones. */
struct WaveformFeed
{
    static constexpr int capacity = 96000;

    WaveformFeed() : waveformFifo ((size_t) capacity, 0.0f) {}

    /** Audio thread: writes the channel average of the first numSamples of
        buffer, as far as there is room. */
    void pushChannelAverage (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Editor: copies up to maxCount ready values into dest and returns how
        many were taken. */
    int pop (float* dest, int maxCount) noexcept;

    int getNumReady() const noexcept;

    std::vector<float> waveformFifo;
    std::atomic<int> waveformReadIndex { 0 }, waveformWriteIndex { 0 };
    std::atomic<float> waveformSampleRate { 44100.0f };
    std::atomic<int> openEditorCount { 0 };
};
