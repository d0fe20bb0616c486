#pragma once

#include "common/AudioFiles.h"
#include "common/OfflineProcessor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>

/** What the command line asks for. */
struct RenderSettings
{
    juce::Array<juce::File> inputs;        // none: the built-in demo
    juce::File output;                     // none: beside each input (the demo: oravel-demo.wav here)
    bool outputIsFolder = false;           // -o names a folder: several inputs, or a path ending in '/'
    std::optional<AudioFileFormat> format; // --format
    int bitsPerSample = 0;                 // --bits; 0: the format's own
    int jobs = 0;                          // --jobs; 0: one per core
    bool quiet = false;
    juce::File pitchLog;                   // none: no log
    juce::File report;                     // none: no picture
    ParameterSettings parameters;
    int blockSize = 512;
};

/** Parses the arguments after the program name; on failure returns nothing
    and sets error to a one-line message. */
std::optional<RenderSettings> parseRenderArguments (const juce::StringArray& args, juce::String& error);

/** One input (none: the demo) and where its result goes. */
struct RenderTask
{
    juce::File input;
    juce::File output;

    /** The input's file name, or "demo". */
    juce::String inputName() const { return input == juce::File() ? juce::String ("demo") : input.getFileName(); }
};

/** The outputs the settings ask for, one per input, in the inputs' order. */
juce::Array<RenderTask> planRenderTasks (const RenderSettings&);

/** What one render did, or why it failed. */
struct RenderOutcome
{
    bool ok = false;
    juce::String error;

    juce::String inputName; // the file's name, or "demo"
    juce::File output;
    double seconds = 0.0, sampleRate = 0.0, elapsedSeconds = 0.0;
    int numChannels = 0;
    float peakIn = 0.0f, peakOut = 0.0f, fundamentalHz = 0.0f;
    float deepestCutDb = 0.0f;
    juce::String deepestCutWhere; // "harmonic 2", "shelf"; empty when nothing was cut

    /** The one-line summary of a single render. */
    juce::String describe (const ParameterSettings&) const;

    /** "-6.0 dB (shelf)" */
    juce::String deepestCutText() const;

    /** A peak as "-3.8 dBFS". */
    static juce::String peakText (float gain);
};

/** Runs a processor of its own over the task's input offline and writes the
    output (and the pitch log and report the settings ask for). progress goes
    from 0 to 1 as the input is read. */
RenderOutcome renderFile (const RenderTask&, const RenderSettings&, std::atomic<float>& progress);
