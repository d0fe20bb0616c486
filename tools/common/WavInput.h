#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A reader for a mono or stereo WAV file at a sample rate the processor
    takes (8 to 768 kHz); null, with a one-line error, for anything else. */
std::unique_ptr<juce::AudioFormatReader> openWavInput (const juce::File&, juce::String& error);
