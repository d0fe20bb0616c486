/*
 * Turns the command line into settings, plans one output per input and renders one task offline.
 * renderFile opens the input, checks the output's format and opens the output, pitch log and
 * report as OutputFile objects. It then pushes fixed-size blocks through a fresh processor,
 * tracking peaks, the deepest cut and progress. After the loop it commits the log, then the
 * report, then the audio output, and any failure returns early with the outcome's error set.
 * RenderOutcome's text helpers format what the batch prints.
 */
#include "RenderJob.h"

#include "DemoSignal.h"
#include "RenderReport.h"
#include "RenderTimeline.h"
#include "TpdfDither.h"
#include "common/ArgumentReader.h"
#include "common/OutputFile.h"
#include "common/TransportPlayHead.h"
#include "processor/AudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <sys/stat.h>

namespace
{
// The same scale sets the report's column count and its drawing, so the two agree.
constexpr float reportScale = 1.0f;

/** The deepest cut of the harmonic bands and the shelf over the render. */
void considerDeepestCut (RenderOutcome& outcome, const PublishedDisplayValues& display)
{
    // Keeps the lowest value seen so far with its label. The outcome starts at 0 dB, so only cuts
    // below 0 dB are recorded, and without any the label stays empty.
    const auto consider = [&outcome] (float value, const juce::String& name)
    {
        if (value < outcome.deepestCutDb)
        {
            outcome.deepestCutDb = value;
            outcome.deepestCutWhere = name;
        }
    };

    for (size_t k = 0; k < display.harmonicGainDb.size(); ++k)
        consider (display.harmonicGainDb[k].load(), "harmonic " + juce::String ((int) k + 1));

    // Checked after the harmonics with a strict comparison, so a shelf cut equal to a harmonic's
    // keeps the harmonic's label.
    consider (display.shelfGainDb.load(), "shelf");
}

/** Where the samples come from: a sound file or the demo buffer. */
struct InputSource
{
    std::unique_ptr<AudioFileInput> file;
    juce::AudioBuffer<float> demo;
    // These defaults describe the demo; open overwrites them for a file.
    double sampleRate = demoSampleRate;
    int numChannels = 2;
    juce::int64 length = 0, position = 0;

    juce::String open (const juce::File& input)
    {
        // A default File stands for no input, meaning the demo signal.
        if (input == juce::File())
        {
            demo = makeDemoSignal (demoSampleRate);
            length = demo.getNumSamples();
            return {};
        }

        juce::String error;
        file = AudioFileInput::open (input, error);
        if (file == nullptr)
            return error;

        sampleRate = file->getSampleRate();
        numChannels = file->getNumChannels();
        length = file->getLength();
        return {};
    }

    /** The next samples, up to the block's size; 0 at the end. */
    int read (juce::AudioBuffer<float>& block)
    {
        int count = 0;

        if (file != nullptr)
            count = file->read (block, block.getNumSamples());
        else
        {
            // Clamped to what remains of the demo, so the last read is short and the one after
            // returns 0.
            count = (int) juce::jmin ((juce::int64) block.getNumSamples(), length - position);
            for (int ch = 0; ch < numChannels; ++ch)
                block.copyFrom (ch, 0, demo, ch, (int) position, count);
        }

        // Advanced for both sources but only read for the demo.
        position += count;
        return count;
    }
};

/** True when both paths name one existing file (through links, too). */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // Comparing device and inode catches two spellings of one path or a link to the input. If
    // either path cannot be stat-ed, for instance an output not yet created, the two count as
    // different.
    struct stat first {}, second {};
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

/** The format an output gets: its extension's, else --format's, else WAV. */
AudioFileFormat formatOfOutput (const juce::File& output, const RenderSettings& settings)
{
    // The output's own extension outranks --format, which in turn outranks the WAV fallback.
    return AudioFiles::formatOfFile (output).value_or (settings.format.value_or (AudioFileFormat::wav));
}

/** The extension of an output the tool names itself: --format's, else the
    input's when the tool writes that format, else WAV's. */
juce::String extensionFor (const juce::File& input, const RenderSettings& settings)
{
    // Unlike formatOfOutput, --format comes first here because the file name is still being
    // chosen; an input of no recognised format falls back to WAV.
    return AudioFiles::extensionOf (settings.format.value_or (AudioFiles::formatOfFile (input).value_or (AudioFileFormat::wav)));
}

juce::String describeSettings (const RenderOutcome& outcome, const RenderSettings& settings, const AudioFileSpec& spec)
{
    // Bits are shown only when storedIntegerBits reports more than 0.
    const auto bits = AudioFiles::storedIntegerBits (spec);
    return juce::String (outcome.seconds, 2) + " s at " + juce::String (outcome.sampleRate, 0) + " Hz, "
         + juce::String (outcome.numChannels) + " ch   |   mix " + juce::String (settings.parameters.mixPercent, 1) + " %, gain "
         + juce::String (settings.parameters.gainDb, 1) + " dB" + (settings.parameters.bypass ? ", bypassed" : "")
         + "   |   " + outcome.output.getFileName() + (bits > 0 ? " (" + juce::String (bits) + "-bit)" : juce::String());
}
} // namespace

std::optional<RenderSettings> parseRenderArguments (const juce::StringArray& args, juce::String& error)
{
    RenderSettings settings;
    ArgumentReader reader (args);

    // Reads a number in range and refuses fractions: --jobs 2.5 is reported as not whole, while
    // --jobs 4 gives 4.
    const auto wholeNumber = [&reader] (double low, double high) -> std::optional<int>
    {
        // Taken before number() reads the value, so the message names the option.
        const auto name = reader.current();
        const auto value = reader.number (low, high);

        if (value && ! juce::exactlyEqual (*value, std::floor (*value)))
            reader.fail (name + " must be a whole number");

        return value ? std::optional<int> ((int) *value) : std::nullopt;
    };

    while (reader.next())
    {
        const auto arg = reader.current();

        if (arg == "-o")
        {
            if (const auto path = reader.text())
            {
                settings.output = juce::File::getCurrentWorkingDirectory().getChildFile (*path);
                // A trailing slash marks a folder even for one input; with several inputs any -o
                // becomes a folder after parsing.
                settings.outputIsFolder = path->endsWith ("/");
            }
        }
        else if (arg == "--pitch-log")
        {
            if (const auto file = reader.file())
                settings.pitchLog = *file;
        }
        else if (arg == "--report")
        {
            if (const auto file = reader.file())
                settings.report = *file;
        }
        else if (arg == "--block")
        {
            if (const auto value = wholeNumber (1.0, 65536.0))
                settings.blockSize = *value;
        }
        else if (arg == "--jobs")
        {
            if (const auto value = wholeNumber (1.0, 256.0))
                settings.jobs = *value;
        }
        else if (arg == "--bits")
        {
            // Only the strings 16 and 24 are accepted, and a missing value gets the same message.
            if (const auto value = reader.text(); value && (*value == "16" || *value == "24"))
                settings.bitsPerSample = value->getIntValue();
            else
                reader.fail ("--bits must be 16 or 24");
        }
        else if (arg == "--format")
        {
            if (const auto name = reader.text())
            {
                settings.format = AudioFiles::formatNamed (*name);
                if (! settings.format)
                    reader.fail ("--format must be wav, aiff, flac, ogg, opus or mp3");
            }
        }
        else if (arg == "--quiet")
        {
            settings.quiet = true;
        }
        else if (! readParameterOption (reader, settings.parameters))
        {
            reader.readInputs (settings.inputs);
        }
    }

    // Failures recorded during the loop surface here, once all arguments have been read.
    if (! reader.finish (error))
        return std::nullopt;

    if (settings.inputs.size() > 1)
    {
        // One log or report path cannot hold several renders, so both are refused for more than
        // one input.
        if (settings.pitchLog != juce::File() || settings.report != juce::File())
        {
            error = "--pitch-log and --report follow a single input";
            return std::nullopt;
        }

        // An empty output keeps outputIsFolder false, so each result goes beside its input.
        settings.outputIsFolder = settings.output != juce::File();
    }

    return settings;
}

juce::Array<RenderTask> planRenderTasks (const RenderSettings& settings)
{
    juce::Array<juce::File> inputs (settings.inputs);
    // No inputs means one task for the demo, so the plan is never empty.
    if (inputs.isEmpty())
        inputs.add (juce::File());

    juce::Array<RenderTask> tasks;

    for (const auto& input : inputs)
    {
        const auto extension = extensionFor (input, settings);
        const auto stem = input == juce::File() ? juce::String ("oravel-demo") : input.getFileNameWithoutExtension();
        juce::File output;

        // The output is chosen in this order: a folder, then an explicit file, then beside the
        // input with '.oravel' before the extension, then the demo in the working directory. For
        // example, input song.wav with no -o and no --format gives song.oravel.wav.
        if (settings.outputIsFolder)
            output = settings.output.getChildFile (stem + extension);
        else if (settings.output != juce::File())
            output = settings.output;
        else if (input != juce::File())
            output = input.getSiblingFile (stem + ".oravel" + extension);
        else
            output = juce::File::getCurrentWorkingDirectory().getChildFile (stem + extension);

        tasks.add ({ input, output });
    }

    return tasks;
}

juce::String RenderOutcome::describe (const ParameterSettings& parameters) const
{
    return inputName + ": " + juce::String (seconds, 2) + " s at " + juce::String (sampleRate, 0) + " Hz, "
         + juce::String (numChannels) + " ch, mix " + juce::String (parameters.mixPercent, 1) + " %"
         + (parameters.bypass ? " (bypassed)" : "")
         + "; peak in " + peakText (peakIn) + ", out " + peakText (peakOut)
         + "; fundamental " + juce::String (fundamentalHz, 1) + " Hz"
         + "; deepest harmonic cut " + deepestCutText()
         + "; rendered in " + juce::String (elapsedSeconds, 2) + " s -> " + output.getFullPathName();
}

juce::String RenderOutcome::deepestCutText() const
{
    return juce::String (deepestCutDb, 1) + " dB" + (deepestCutWhere.isEmpty() ? juce::String() : " (" + deepestCutWhere + ")");
}

juce::String RenderOutcome::peakText (float gain)
{
    // Silence reads -100.0 dBFS, the floor passed to gainToDecibels, rather than minus infinity.
    return juce::String (juce::Decibels::gainToDecibels (gain, -100.0f), 1) + " dBFS";
}

RenderOutcome renderFile (const RenderTask& task, const RenderSettings& settings, std::atomic<float>& progress)
{
    RenderOutcome outcome;
    outcome.inputName = task.inputName();
    outcome.output = task.output;

    // Returns a copy of the outcome as filled so far, with the error set and ok still false.
    const auto fail = [&outcome] (const juce::String& error)
    {
        outcome.error = error;
        return outcome;
    };

    InputSource source;
    if (const auto error = source.open (task.input); error.isNotEmpty())
        return fail (error);

    const auto cannotWrite = "cannot write '" + task.output.getFullPathName() + "': ";

    // The demo has no file to collide with, so it skips this check.
    if (task.input != juce::File() && isSameFile (task.input, task.output))
        return fail (cannotWrite + "it is the input itself");

    const AudioFileSpec spec { formatOfOutput (task.output, settings), settings.bitsPerSample, source.sampleRate, source.numChannels };
    // The format, bit depth, rate and channel count are checked before any file is opened.
    if (const auto reason = AudioFiles::whyNotWritable (spec); reason.isNotEmpty())
        return fail (cannotWrite + reason);

    // No output replaces what its path points at, and a regular file is only
    // replaced once the render has succeeded.
    OutputFile output (task.output, OutputFile::Access::seekable);
    if (! output.isOpen())
        return fail (output.getError());

    std::optional<OutputFile> logFile;
    std::unique_ptr<juce::OutputStream> log;
    if (settings.pitchLog != juce::File())
    {
        // The log and report are opened before rendering, so a bad path fails before any audio is
        // processed.
        logFile.emplace (settings.pitchLog, OutputFile::Access::sequential);
        if (! logFile->isOpen())
            return fail (logFile->getError());
        log = logFile->createStream();
    }

    std::optional<OutputFile> reportFile;
    std::optional<RenderTimeline> timeline;
    if (settings.report != juce::File())
    {
        reportFile.emplace (settings.report, OutputFile::Access::sequential);
        if (! reportFile->isOpen())
            return fail (reportFile->getError());
        timeline.emplace (source.length, source.sampleRate, settings.blockSize, RenderReport::columnsAt (reportScale));
    }

    const auto writeError = [&]
    {
        // Prefers the output's own error, which can say more than the writer's false return.
        return output.getError().isNotEmpty() ? output.getError() : "cannot write '" + task.output.getFullPathName() + "'";
    };

    juce::String writerError;
    std::unique_ptr<juce::AudioFormatWriter> writer (AudioFiles::createWriter (output.createStream(), spec, writerError));
    if (writer == nullptr)
        return fail (output.getError().isNotEmpty() ? output.getError() : cannotWrite + writerError);

    // Reduced to 16 bits, the rounding error would follow the signal as
    // distortion; dither turns it into a steady noise floor.
    std::optional<TpdfDither> dither;
    // Only 16-bit integer output is dithered; 24-bit output is written as it is.
    if (AudioFiles::storedIntegerBits (spec) == 16)
        dither.emplace (16);

    AudioProcessor processor;
    TransportPlayHead transport;
    // The transport is handed to the processor here, and its position is set before each block.
    prepareForOfflineRun (processor, transport, source.numChannels, source.sampleRate, settings.blockSize, settings.parameters);

    juce::AudioBuffer<float> block (source.numChannels, settings.blockSize);
    juce::MidiBuffer midi;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::int64 position = 0;

    for (;;)
    {
        // Restored to full size without reallocating, since the previous pass may have shrunk it.
        block.setSize (source.numChannels, settings.blockSize, false, false, true);
        const auto count = source.read (block);
        if (count == 0)
            break;

        // Shrunk in place for a short last block: the channels stay where the samples were read.
        block.setSize (source.numChannels, count, true, false, true);
        // The input peak is taken before processBlock, which overwrites block in place.
        const auto peakIn = block.getMagnitude (0, count);
        outcome.peakIn = juce::jmax (outcome.peakIn, peakIn);

        transport.position = position;
        processor.processBlock (block, midi);
        // Read after every block, so a cut that comes and goes during the render is still caught.
        considerDeepestCut (outcome, processor.display);

        if (log != nullptr)
            *log << juce::String ((double) position / source.sampleRate, 6) << ' '
                 << juce::String (processor.getDetectedPitchHz(), 3) << ' '
                 << juce::String (processor.getDetectedPitchConfidence(), 4) << '\n';

        const auto peakOut = block.getMagnitude (0, count);
        outcome.peakOut = juce::jmax (outcome.peakOut, peakOut);

        if (timeline.has_value())
            timeline->add (position, BlockReading::of (processor, peakIn, peakOut));

        // Dither comes after the peaks and the report reading, so those describe the undithered
        // signal.
        if (dither.has_value())
            dither->process (juce::dsp::AudioBlock<float> (block));

        if (! writer->writeFromAudioSampleBuffer (block, 0, count))
            return fail (writeError());

        position += count;
        if (source.length > 0)
            progress.store ((float) juce::jmin (1.0, (double) position / (double) source.length), std::memory_order_relaxed);
    }

    processor.releaseResources();
    outcome.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // The length comes from the samples actually processed: 96000 samples at 48000 Hz give 2.00 s.
    outcome.seconds = (double) position / source.sampleRate;
    outcome.sampleRate = source.sampleRate;
    outcome.numChannels = source.numChannels;
    outcome.fundamentalHz = processor.display.fundamentalHz.load();

    // The writer and the log stream are destroyed first, so they finish writing before their files
    // are committed.
    writer.reset();
    log.reset();
    if (logFile.has_value() && ! logFile->commit())
        return fail (logFile->getError());

    if (reportFile.has_value())
    {
        const auto picture = RenderReport::draw (*timeline, outcome.inputName, describeSettings (outcome, settings, spec), reportScale);
        {
            const auto stream = reportFile->createStream();
            juce::PNGImageFormat png;
            if (! png.writeImageToStream (picture, *stream))
                return fail ("cannot write '" + settings.report.getFullPathName() + "'");
        }

        if (! reportFile->commit())
            return fail (reportFile->getError());
    }

    // The audio output is committed last, so a failing log or report leaves it uncommitted.
    if (! output.commit())
        return fail (output.getError());

    // Reaches 1 even for an input whose length was 0.
    progress.store (1.0f, std::memory_order_relaxed);
    outcome.ok = true;
    return outcome;
}
