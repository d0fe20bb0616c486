#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The rate the demo is made at. */
constexpr double demoSampleRate = 48000.0;

/** The built-in demo: a few seconds of a bright harmonic tone with a vibrato,
    a resonance near 5.2 kHz and a little low rumble, in stereo. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);
