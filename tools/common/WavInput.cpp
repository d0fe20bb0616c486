/*
 * Opens a file as a WAV reader and checks it against the processor's limits, so the caller gets
 * either a reader or null with error set to a one-line message that quotes the full path.
 */
#include "WavInput.h"

std::unique_ptr<juce::AudioFormatReader> openWavInput (const juce::File& file, juce::String& error)
{
    const auto name = "'" + file.getFullPathName() + "'";

    if (! file.existsAsFile())
    {
        error = "cannot read " + name + ": no such file";
        return nullptr;
    }

    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot read " + name;
        return nullptr;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        error = name + " is not a WAV file";
    else if (reader->numChannels < 1 || reader->numChannels > 2)
        error = name + " has " + juce::String (reader->numChannels) + " channels; only mono and stereo files can be processed";
    else if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0))
        error = name + " has an unsupported sample rate";
    else
        return reader;

    return nullptr;
}
