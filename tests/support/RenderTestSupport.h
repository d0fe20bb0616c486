#pragma once

#include "support/TestHelpers.h"
#include "common/AudioFiles.h"

#include <cmath>

namespace testing_support
{
inline ProgramRun runRenderer (const juce::StringArray& args)
{
    return runProgram (ORAVEL_RENDER_EXE, args);
}

/** Writes buffer as the renderer writes a file of that format (its rate
    and channels taken from the description). */
inline void writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, const AudioFileSpec& spec)
{
    file.deleteFile();
    juce::String error;
    auto writer = AudioFiles::createWriter (std::make_unique<juce::FileOutputStream> (file), spec, error);
    ASSERT_NE (writer, nullptr) << error;
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

/** A sound file read whole; no channels when it cannot be read. */
struct ReadAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

inline ReadAudio readAudioFile (const juce::File& file)
{
    ReadAudio result;
    juce::String error;
    const auto input = AudioFileInput::open (file, error);
    if (input == nullptr)
        return result;

    result.sampleRate = input->getSampleRate();
    juce::AudioBuffer<float> block (input->getNumChannels(), 4096);
    result.samples.setSize (input->getNumChannels(), 0);

    for (int count; (count = input->read (block, 4096)) > 0;)
    {
        const auto start = result.samples.getNumSamples();
        result.samples.setSize (input->getNumChannels(), start + count, true);
        for (int ch = 0; ch < input->getNumChannels(); ++ch)
            result.samples.copyFrom (ch, start, block, ch, 0, count);
    }

    return result;
}

/** A sine per channel (440 Hz, 660 Hz, ...) at the given peak. */
inline juce::AudioBuffer<float> sines (int channels, int samples, double rate, float peak = 0.4f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (ch + 2) * i / rate));
    return buffer;
}

/** Root mean square in dB over a channel's samples from start. */
inline float rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, start, count), -200.0f);
}
} // namespace testing_support
