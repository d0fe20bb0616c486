/*
 * Makes a PNG snapshot of the plug-in editor after running the processor offline.
 * parseSnapshotArguments turns the options into SnapshotSettings and rejects a missing output or a
 * picture larger than 16384 pixels on a side. runSnapshot reads the first seconds of the input (or
 * a demo signal) and opens the output before doing any work. It then processes the audio block by
 * block while advancing the editor at 60 frames per second of audio time, captures the editor at
 * the requested scale and commits the file. It returns a summary or an error, with ok saying
 * which.
 */
#include "SnapshotJob.h"

#include "common/ArgumentReader.h"
#include "common/AudioFiles.h"
#include "common/OffscreenWindow.h"
#include "common/OutputFile.h"
#include "common/TransportPlayHead.h"
#include "editor/AudioProcessorEditor.h"
#include "processor/AudioProcessor.h"
#include "render/DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Used both for processing and as the unit in which editor frames catch up with the audio.
constexpr int blockSize = 512;
// Frames are counted in audio time, not wall time, so the result does not depend on how fast the
// machine runs.
constexpr double framesPerSecond = 60.0;
constexpr int maximumImageSide = 16384;

/** "WxH" with whole numbers of 1 to 8192. */
std::optional<juce::Point<int>> parseSize (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, "x", "");

    if (parts.size() != 2)
        return std::nullopt;

    const auto width = ArgumentReader::parseNumber (parts[0]), height = ArgumentReader::parseNumber (parts[1]);

    // Rejects fractions such as 800.5 and sides outside 1 to 8192.
    if (! width || ! height || ! juce::exactlyEqual (*width, std::floor (*width)) || ! juce::exactlyEqual (*height, std::floor (*height))
        || *width < 1.0 || *height < 1.0 || *width > 8192.0 || *height > 8192.0)
        return std::nullopt;

    return juce::Point<int> ((int) *width, (int) *height);
}

/** The first seconds of the input (or of the demo), as mono or stereo. */
juce::String readInput (const SnapshotSettings& settings, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    // An empty File means no input was given, so the built-in demo is used.
    if (settings.input == juce::File())
    {
        sampleRate = demoSampleRate;
        audio = makeDemoSignal (demoSampleRate);
        return {};
    }

    juce::String error;
    const auto file = AudioFileInput::open (settings.input, error);
    if (file == nullptr)
        return error;

    sampleRate = file->getSampleRate();
    // Reads at most seconds * rate samples, rounded up (2.5 s at 44100 Hz is 110250); a shorter
    // file gives fewer.
    const auto wanted = (int) juce::jmin ((juce::int64) std::ceil (settings.seconds * sampleRate), file->getLength());
    audio.setSize (file->getNumChannels(), wanted);

    int length = 0;
    while (length < wanted)
    {
        // A view on the same channel memory, starting at length, so each read continues where the
        // last one stopped; a read of zero ends the loop early.
        juce::AudioBuffer<float> rest (audio.getArrayOfWritePointers(), audio.getNumChannels(), length, wanted - length);
        const auto count = file->read (rest, wanted - length);
        if (count == 0)
            break;
        length += count;
    }

    // Trims to what was actually read while keeping the content.
    audio.setSize (audio.getNumChannels(), length, true);
    return {};
}
} // namespace

std::optional<SnapshotSettings> parseSnapshotArguments (const juce::StringArray& args, juce::String& error)
{
    SnapshotSettings settings;
    ArgumentReader reader (args);

    while (reader.next())
    {
        const auto arg = reader.current();

        if (arg == "-o")
        {
            // When an option is repeated, the later value replaces the earlier one.
            if (const auto file = reader.file())
                settings.output = *file;
        }
        else if (arg == "--size")
        {
            if (const auto text = reader.text())
            {
                if (const auto size = parseSize (*text))
                {
                    settings.width = size->x;
                    settings.height = size->y;
                }
                else
                {
                    reader.fail ("--size must be WIDTHxHEIGHT in whole pixels from 1 to 8192, like 800x572");
                }
            }
        }
        else if (arg == "--scale")
        {
            if (const auto value = reader.number (0.25, 4.0))
                settings.scale = (float) *value;
        }
        else if (arg == "--seconds")
        {
            if (const auto value = reader.number (0.0, 600.0))
                settings.seconds = *value;
        }
        else if (arg == "--update-available")
        {
            if (const auto version = reader.text())
            {
                settings.updateVersion = version->trim();

                if (settings.updateVersion.isEmpty())
                    reader.fail ("--update-available needs a version");
            }
        }
        else if (arg == "--menu")
        {
            settings.openMenu = true;
        }
        else if (arg == "--focus-knob")
        {
            settings.focusKnob = true;
        }
        else if (! readParameterOption (reader, settings.parameters))
        {
            reader.readInput (settings.input);
        }
    }

    if (! reader.finish (error))
        return std::nullopt;

    if (settings.output == juce::File())
    {
        error = "no output given: -o OUT.png";
        return std::nullopt;
    }

    // Example: a width of 8192 at scale 4 is 32768 pixels and fails, while 4096 at scale 4 is
    // exactly 16384 and passes.
    if ((double) settings.width * settings.scale > maximumImageSide || (double) settings.height * settings.scale > maximumImageSide)
    {
        error = "the picture would be larger than " + juce::String (maximumImageSide) + " pixels on a side";
        return std::nullopt;
    }

    return settings;
}

juce::String runSnapshot (const SnapshotSettings& settings, bool& ok)
{
    // ok stays false on every early return and is set only after the file is committed.
    ok = false;

    juce::AudioBuffer<float> input;
    double sampleRate = 0.0;
    if (const auto error = readInput (settings, input, sampleRate); error.isNotEmpty())
        return error;

    // Opened before the work, so that a path that cannot be written fails at once.
    OutputFile output (settings.output, OutputFile::Access::sequential);
    if (! output.isOpen())
        return output.getError();

    const auto numChannels = input.getNumChannels();
    // The same arguments always give the same picture: offline, the pitch
    // analysis keeps pace with the audio.
    AudioProcessor processor;
    TransportPlayHead transport;
    prepareForOfflineRun (processor, transport, numChannels, sampleRate, blockSize, settings.parameters);

    juce::Image picture;
    {
        AudioProcessorEditor editor (processor, MainViewEnvironment { juce::URL(), nullptr });
        editor.setBounds (0, 0, settings.width, settings.height); // as a host may, past the constrainer
        auto& mainView = *editor.getMainView();

        if (settings.updateVersion.isNotEmpty())
            mainView.handleUpdateCheckResult (true, settings.updateVersion);

        if (settings.openMenu)
            mainView.toggleMenu();

        // Only a component in a window can hold the focus.
        std::optional<OffscreenWindow> window;

        if (settings.focusKnob)
        {
            window.emplace (editor);
            mainView.getKnob().grabKeyboardFocus();
        }

        // The input is played for the requested time; past its end, silence.
        const auto total = (juce::int64) std::llround (settings.seconds * sampleRate);
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        // Starting at frame 1 puts the first editor frame at 1/60 s.
        int frame = 1;

        for (juce::int64 position = 0; position < total; position += blockSize)
        {
            // The last block is shorter when total is not a multiple of blockSize.
            const auto count = (int) juce::jmin ((juce::int64) blockSize, total - position);
            block.setSize (numChannels, count, false, false, true);
            block.clear();

            // Past the input's end this is 0, so the cleared block is passed on as silence.
            const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) count, (juce::int64) input.getNumSamples() - position);
            for (int ch = 0; ch < numChannels; ++ch)
                if (available > 0)
                    block.copyFrom (ch, 0, input, ch, (int) position, (int) available);

            // The play head position is set before processBlock so the processor sees the block's
            // own start.
            transport.position = position;
            processor.processBlock (block, midi);

            const auto audioTime = (double) (position + count) / sampleRate;
            // Runs every frame whose time falls at or before the end of this block. Example: at
            // 48000 Hz the first block ends at 0.0107 s and runs none; the second ends at 0.0213 s
            // and runs frame 1 at 0.0167 s.
            for (; frame / framesPerSecond <= audioTime; ++frame)
                editor.runFrame (frame / framesPerSecond);
        }

        // The image measures width * scale by height * scale pixels.
        picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, settings.scale);
    }

    processor.releaseResources();

    {
        // The stream is released when this scope ends, before commit is called.
        const auto stream = output.createStream();
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (picture, *stream))
            return "cannot write '" + settings.output.getFullPathName() + "'";
    }

    if (! output.commit())
        return output.getError();

    ok = true;
    // On success the summary names the source, the seconds played, the editor size, the pixel size
    // of the picture and the output path.
    return juce::String (settings.input == juce::File() ? "demo" : settings.input.getFileName())
         + ": " + juce::String (settings.seconds, 2) + " s, editor " + juce::String (settings.width) + " x " + juce::String (settings.height)
         + " -> " + juce::String (picture.getWidth()) + " x " + juce::String (picture.getHeight()) + " px "
         + settings.output.getFullPathName();
}
