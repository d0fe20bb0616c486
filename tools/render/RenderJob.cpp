#include "RenderJob.h"

#include "DemoSignal.h"
#include "common/ArgumentReader.h"
#include "common/OutputFile.h"
#include "common/WavInput.h"
#include "common/TransportPlayHead.h"
#include "processor/AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>

namespace
{
juce::String decibelsText (float gain)
{
    return juce::String (juce::Decibels::gainToDecibels (gain, -100.0f), 1) + " dBFS";
}

/** The deepest cut of the harmonic bands and the shelf over the render. */
struct DeepestCut
{
    float gainDb = 0.0f;
    juce::String where;

    void update (const PublishedDisplayValues& display)
    {
        for (size_t k = 0; k < display.harmonicGainDb.size(); ++k)
            consider (display.harmonicGainDb[k].load(), "harmonic " + juce::String ((int) k + 1));

        consider (display.shelfGainDb.load(), "shelf");
    }

    void consider (float value, const juce::String& name)
    {
        if (value < gainDb)
        {
            gainDb = value;
            where = name;
        }
    }

    juce::String describe() const
    {
        return juce::String (gainDb, 1) + " dB" + (where.isEmpty() ? juce::String() : " (" + where + ")");
    }
};

/** Where the samples come from: a WAV file or the demo buffer. */
struct InputSource
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = demoSampleRate;
    int numChannels = 2;
    juce::int64 length = 0;

    void read (juce::AudioBuffer<float>& block, juce::int64 start, int count)
    {
        if (reader != nullptr)
        {
            reader->read (&block, 0, count, start, true, numChannels > 1);
            return;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, demo, ch, (int) start, count);
    }
};

juce::String openInput (const RenderSettings& settings, InputSource& source)
{
    if (settings.input == juce::File())
    {
        source.demo = makeDemoSignal (demoSampleRate);
        source.length = source.demo.getNumSamples();
        return {};
    }

    juce::String error;
    source.reader = openWavInput (settings.input, error);
    if (source.reader == nullptr)
        return error;

    source.sampleRate = source.reader->sampleRate;
    source.numChannels = (int) source.reader->numChannels;
    source.length = source.reader->lengthInSamples;
    return {};
}
} // namespace

std::optional<RenderSettings> parseRenderArguments (const juce::StringArray& args, juce::String& error)
{
    RenderSettings settings;
    ArgumentReader reader (args);

    while (reader.next())
    {
        const auto arg = reader.current();

        if (arg == "-o")
        {
            if (const auto file = reader.file())
                settings.output = *file;
        }
        else if (arg == "--pitch-log")
        {
            if (const auto file = reader.file())
                settings.pitchLog = *file;
        }
        else if (arg == "--block")
        {
            if (const auto value = reader.number (1.0, 65536.0))
            {
                if (! juce::exactlyEqual (*value, std::floor (*value)))
                    reader.fail ("--block must be a whole number");

                settings.blockSize = (int) *value;
            }
        }
        else if (! readParameterOption (reader, settings.parameters))
        {
            reader.readInput (settings.input);
        }
    }

    if (! reader.finish (error))
        return std::nullopt;

    if (settings.output == juce::File())
        settings.output = settings.input != juce::File() ? settings.input.getSiblingFile (settings.input.getFileNameWithoutExtension() + ".oravel.wav")
                                    : juce::File::getCurrentWorkingDirectory().getChildFile ("oravel-demo.wav");

    return settings;
}

juce::String runRender (const RenderSettings& settings, bool& ok)
{
    ok = false;

    InputSource source;
    if (const auto error = openInput (settings, source); error.isNotEmpty())
        return error;

    // Neither output replaces what its path points at, and a regular file is
    // only replaced once the render has succeeded.
    OutputFile output (settings.output, OutputFile::Access::seekable);
    if (! output.isOpen())
        return output.getError();

    std::optional<OutputFile> logFile;
    std::unique_ptr<juce::OutputStream> log;
    if (settings.pitchLog != juce::File())
    {
        logFile.emplace (settings.pitchLog, OutputFile::Access::sequential);
        if (! logFile->isOpen())
            return logFile->getError();
        log = logFile->createStream();
    }

    const auto writeError = [&]
    {
        return output.getError().isNotEmpty() ? output.getError()
                                              : "cannot write '" + settings.output.getFullPathName() + "'";
    };

    juce::WavAudioFormat wav;
    auto stream = output.createStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), source.sampleRate, (unsigned int) source.numChannels, 32, {}, 0));
    if (writer == nullptr)
        return writeError();
    stream.release();

    AudioProcessor processor;
    TransportPlayHead transport;
    prepareForOfflineRun (processor, transport, source.numChannels, source.sampleRate, settings.blockSize, settings.parameters);

    juce::AudioBuffer<float> block (source.numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f;
    DeepestCut deepest;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < source.length; position += settings.blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) settings.blockSize, source.length - position);
        block.setSize (source.numChannels, count, false, false, true);
        source.read (block, position, count);

        for (int ch = 0; ch < source.numChannels; ++ch)
            peakIn = juce::jmax (peakIn, block.getMagnitude (ch, 0, count));

        transport.position = position;
        processor.processBlock (block, midi);
        deepest.update (processor.display);

        if (log != nullptr)
            *log << juce::String ((double) position / source.sampleRate, 6) << ' '
                 << juce::String (processor.getDetectedPitchHz(), 3) << ' '
                 << juce::String (processor.getDetectedPitchConfidence(), 4) << '\n';

        for (int ch = 0; ch < source.numChannels; ++ch)
            peakOut = juce::jmax (peakOut, block.getMagnitude (ch, 0, count));

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return writeError();
    }

    processor.releaseResources();
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    writer.reset();
    log.reset();
    if (logFile.has_value() && ! logFile->commit())
        return logFile->getError();

    if (! output.commit())
        return output.getError();

    ok = true;
    const auto seconds = (double) source.length / source.sampleRate;
    return juce::String (settings.input == juce::File() ? "demo" : settings.input.getFileName())
         + ": " + juce::String (seconds, 2) + " s at " + juce::String (source.sampleRate, 0) + " Hz, "
         + juce::String (source.numChannels) + " ch, mix " + juce::String (settings.parameters.mixPercent, 1) + " %"
         + (settings.parameters.bypass ? " (bypassed)" : "")
         + "; peak in " + decibelsText (peakIn) + ", out " + decibelsText (peakOut)
         + "; fundamental " + juce::String (processor.display.fundamentalHz.load(), 1) + " Hz"
         + "; deepest harmonic cut " + deepest.describe()
         + "; rendered in " + juce::String (elapsed, 2) + " s -> " + settings.output.getFullPathName();
}
