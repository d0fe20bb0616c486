// The offline renderer, driven as a user drives it: through its command line.

#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::fileTypeOf;

namespace
{
// Runs the program named by ORAVEL_RENDER_EXE with these arguments and hands back its exit code
// and output.
testing_support::ProgramRun runRenderer (const juce::StringArray& args)
{
    return testing_support::runProgram (ORAVEL_RENDER_EXE, args);
}

// The old file is deleted first because a FileOutputStream opened on an existing file writes after
// its old contents.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    // With the default of 32 bits, JUCE's WAV writer stores float samples. The header is completed
    // when `writer` is destroyed at the end of this helper. ASSERT_NE can only return from the
    // helper itself, not from the test.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Returns an empty buffer and leaves `rate` untouched when the file cannot be parsed, so the
// callers' channel and length checks fail instead of reading garbage.
juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Each channel is a sine of amplitude 0.4 that advances 0.013 * (ch + 1) radians per sample.
// Channel 0 repeats about every 483 samples and channel 1 twice as fast, so the channels differ
// and never reach full scale.
juce::AudioBuffer<float> testSignal (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, 0.4f * std::sin (0.013f * (float) i * (float) (ch + 1)));
    return buffer;
}

// A 220 Hz fundamental plus harmonics 2 to 12 at amplitude 0.3 / k. The 12th harmonic is 2640 Hz,
// far below half of 44100. The peak is at most 0.3 times the sum of 1/k for k up to 12, about
// 0.93, so the tone never clips.
juce::AudioBuffer<float> harmonicTone (double rate, int samples)
{
    juce::AudioBuffer<float> tone (1, samples);
    for (int i = 0; i < samples; ++i)
    {
        float sample = 0.0f;
        for (int k = 1; k <= 12; ++k)
            sample += 0.3f / (float) k * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) k * (float) i / (float) rate);
        tone.setSample (0, i, sample);
    }
    return tone;
}

class RenderTool : public testing_support::TestWithTemporaryFolder {};
} // namespace

TEST_F (RenderTool, MixZeroWritesTheInputBackAsFloatWav)
{
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    const auto signal = testSignal (1, 30000);
    writeWav (input, signal, 44100.0);

    // 30000 samples split into exactly 100 blocks of 300. With --mix 0 the output must match the
    // input sample for sample.
    const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--mix", "0", "--block", "300" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one summary line";
    EXPECT_TRUE (result.output.contains ("peak in"));

    double rate = 0.0;
    const auto rendered = readWav (output, rate);
    ASSERT_EQ (rendered.getNumChannels(), 1);
    // The lengths must match, so the renderer neither pads the output nor shifts it.
    ASSERT_EQ (rendered.getNumSamples(), signal.getNumSamples());
    EXPECT_EQ (rate, 44100.0);
    for (int i = 0; i < signal.getNumSamples(); ++i)
        ASSERT_EQ (rendered.getSample (0, i), signal.getSample (0, i)) << i;
}

TEST_F (RenderTool, StereoFileIsProcessedWithFiniteOutput)
{
    const auto input = folder.getChildFile ("stereo.wav");
    writeWav (input, testSignal (2, 48000), 48000.0, 24);

    // With no -o the output name comes from the input, stereo.wav becoming stereo.oravel.wav
    // beside it. A mix of 125 is the top of the allowed range, since 130 is rejected below.
    const auto result = runRenderer ({ input.getFullPathName(), "--mix", "125", "--gain", "-3" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    double rate = 0.0;
    const auto rendered = readWav (folder.getChildFile ("stereo.oravel.wav"), rate);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    EXPECT_EQ (rate, 48000.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (rendered.getSample (ch, i)));
}

TEST_F (RenderTool, BadInputGivesOneErrorLineAndNoOutput)
{
    const auto output = folder.getChildFile ("out.wav");
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio");
    const auto threeChannels = folder.getChildFile ("three.wav");
    writeWav (threeChannels, testSignal (3, 1000), 48000.0);
    const auto valid = folder.getChildFile ("valid.wav");
    writeWav (valid, testSignal (1, 1000), 48000.0);

    // A header that claims no channels at all.
    juce::MemoryBlock noChannels;
    {
        juce::MemoryOutputStream out (noChannels, false);
        // 44 bytes in all, so the RIFF size field is 36, which is 44 minus the 8 bytes of "RIFF"
        // and the size itself. The fmt chunk gives a channel count of 0 and a data chunk of length
        // 0.
        out.write ("RIFF", 4); out.writeInt (36); out.write ("WAVEfmt ", 8); out.writeInt (16);
        out.writeShort (3); out.writeShort (0); out.writeInt (48000); out.writeInt (0);
        out.writeShort (0); out.writeShort (32); out.write ("data", 4); out.writeInt (0);
    }
    const auto zeroChannels = folder.getChildFile ("zero.wav");
    zeroChannels.replaceWithData (noChannels.getData(), noChannels.getSize());

    struct Case { const char* name; juce::StringArray args; juce::File mustNotExist; };
    // Each case names the file that must not appear. The "unknown option" case has no -o, so a
    // failure there must also leave no derived valid.oravel.wav.
    const Case cases[] {
        { "missing file", { folder.getChildFile ("nothing.wav").getFullPathName(), "-o", output.getFullPathName() }, output },
        { "not a wav", { text.getFullPathName(), "-o", output.getFullPathName() }, output },
        { "zero channels", { zeroChannels.getFullPathName(), "-o", output.getFullPathName() }, output },
        { "three channels", { threeChannels.getFullPathName(), "-o", output.getFullPathName() }, output },
        { "unwritable output", { valid.getFullPathName(), "-o", folder.getChildFile ("no/such/dir/out.wav").getFullPathName() },
          folder.getChildFile ("no/such/dir/out.wav") },
        { "output is a folder", { valid.getFullPathName(), "-o", folder.getFullPathName() }, output },
        { "mix out of range", { valid.getFullPathName(), "-o", output.getFullPathName(), "--mix", "130" }, output },
        { "gain not a number", { valid.getFullPathName(), "-o", output.getFullPathName(), "--gain", "loud" }, output },
        { "block of zero", { valid.getFullPathName(), "-o", output.getFullPathName(), "--block", "0" }, output },
        { "unknown option", { valid.getFullPathName(), "--wet" }, output },
        { "missing value", { valid.getFullPathName(), "-o" }, output },
        { "unwritable pitch log", { valid.getFullPathName(), "-o", output.getFullPathName(),
                                    "--pitch-log", folder.getChildFile ("no/such/dir/log.txt").getFullPathName() }, output },
    };

    // Files only, not folders. Each failing run must leave the count unchanged, so no output, no
    // derived default name and no temporary file may remain.
    const auto filesBefore = folder.findChildFiles (juce::File::findFiles, false).size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runRenderer (c.args);
        EXPECT_NE (result.exitCode, 0);
        // Every error line starts with the program's name, whatever the cause.
        EXPECT_TRUE (result.output.startsWith ("oravel-render: ")) << result.output;
        EXPECT_FALSE (c.mustNotExist.existsAsFile());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), filesBefore) << "no file left behind";
    }
}

TEST_F (RenderTool, DemoRendersWithoutAnInput)
{
    const auto output = folder.getChildFile ("demo.wav");
    // Without an input file the renderer makes its own demo signal and reports it on a line
    // starting "demo: ".
    const auto result = runRenderer ({ "-o", output.getFullPathName(), "--block", "256" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.startsWith ("demo: "));

    double rate = 0.0;
    const auto rendered = readWav (output, rate);
    EXPECT_EQ (rendered.getNumChannels(), 2);
    // More than one second of audio at the file's own rate, and a peak above 0.05, so the output
    // is not silence.
    EXPECT_GT (rendered.getNumSamples(), (int) rate);
    EXPECT_GT (rendered.getMagnitude (0, 0, rendered.getNumSamples()), 0.05f);
}

TEST_F (RenderTool, OfflineRendersAreRepeatableAndLogThePitchPerBlock)
{
    const auto input = folder.getChildFile ("tone.wav");
    writeWav (input, harmonicTone (44100.0, 44100), 44100.0);

    juce::MemoryBlock renders[2];
    juce::StringArray logs[2];
    for (int run = 0; run < 2; ++run)
    {
        const auto output = folder.getChildFile ("run" + juce::String (run) + ".wav");
        const auto log = folder.getChildFile ("run" + juce::String (run) + ".txt");
        // 44100 samples in blocks of 441 give 100 blocks, and so 100 log lines.
        const auto result = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--block", "441",
                                           "--pitch-log", log.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        output.loadFileAsData (renders[run]);
        logs[run].addLines (log.loadFileAsString().trim());
    }

    // Two runs must give byte-identical WAV files and identical logs, so nothing in the render may
    // vary between runs.
    EXPECT_TRUE (renders[0] == renders[1]);
    EXPECT_EQ (logs[0], logs[1]);
    ASSERT_EQ (logs[0].size(), 100);

    // The last block's line has three space-separated fields. Its first field is 0.99, which is 99
    // * 441 / 44100, the block's start in seconds.
    const auto fields = juce::StringArray::fromTokens (logs[0][99], " ", "");
    ASSERT_EQ (fields.size(), 3);
    EXPECT_NEAR (fields[0].getDoubleValue(), 0.99, 1e-6);
    EXPECT_NEAR (fields[1].getDoubleValue(), 220.0, 220.0 * 0.006);   // within 10 cents
    EXPECT_GT (fields[2].getDoubleValue(), 0.45);
}

TEST_F (RenderTool, OutputsThroughLinksReachTheirTargetsAndTheLinksStay)
{
    const auto input = folder.getChildFile ("in.wav");
    const auto signal = testSignal (1, 20000);
    writeWav (input, signal, 44100.0);

    const auto targets = folder.getChildFile ("targets");
    ASSERT_TRUE (targets.createDirectory());
    const auto outputTarget = targets.getChildFile ("out.wav");
    const auto logTarget = targets.getChildFile ("log.txt");
    ASSERT_TRUE (outputTarget.replaceWithText ("old"));
    const auto outputLink = folder.getChildFile ("out-link.wav");
    const auto logLink = folder.getChildFile ("log-link.txt");
    // The link text is relative, so it is resolved from the link's folder. The output target
    // already holds "old", while the log target does not exist until the render creates it.
    ASSERT_EQ (::symlink ("targets/out.wav", outputLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("targets/log.txt", logLink.getFullPathName().toRawUTF8()), 0); // dangling until the render

    const auto result = runRenderer ({ input.getFullPathName(), "-o", outputLink.getFullPathName(), "--mix", "0",
                                       "--pitch-log", logLink.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (fileTypeOf (outputLink), S_IFLNK);
    EXPECT_EQ (fileTypeOf (logLink), S_IFLNK);

    double rate = 0.0;
    const auto rendered = readWav (outputTarget, rate);
    ASSERT_EQ (rendered.getNumSamples(), signal.getNumSamples());
    EXPECT_EQ (rendered.getSample (0, 777), signal.getSample (0, 777));
    // 20000 samples at the default block size give 40 log lines.
    EXPECT_EQ (juce::StringArray::fromLines (logTarget.loadFileAsString().trim()).size(), 40);

    // A render that fails after its output was opened leaves the linked file as it was.
    ASSERT_TRUE (outputTarget.replaceWithText ("old"));
    // A pitch log that points at a folder can only fail after -o has been taken, yet the file
    // behind the output link must still read "old".
    const auto failed = runRenderer ({ input.getFullPathName(), "-o", outputLink.getFullPathName(),
                                       "--pitch-log", folder.getFullPathName() });
    EXPECT_NE (failed.exitCode, 0);
    EXPECT_TRUE (failed.output.startsWith ("oravel-render: cannot write")) << failed.output;
    EXPECT_EQ (outputTarget.loadFileAsString(), "old");
    EXPECT_EQ (fileTypeOf (outputLink), S_IFLNK);
    // targets must hold only out.wav and log.txt.
    EXPECT_EQ (targets.getNumberOfChildFiles (juce::File::findFiles, "*"), 2) << "no temporary file is left";
}

TEST_F (RenderTool, PitchLogFlowsIntoAFifoWhichIsNeverReplaced)
{
    const auto input = folder.getChildFile ("tone.wav");
    writeWav (input, harmonicTone (44100.0, 44100), 44100.0);
    const auto fileLog = folder.getChildFile ("log.txt");
    const auto fifo = folder.getChildFile ("log.fifo");
    testing_support::FifoReader reader (fifo);

    // The same render runs twice, logging once to a regular file and once into the FIFO, whose
    // reader collects the lines.
    for (const auto& log : { fileLog, fifo })
    {
        const auto result = runRenderer ({ input.getFullPathName(), "-o", folder.getChildFile ("out.wav").getFullPathName(),
                                           "--block", "441", "--pitch-log", log.getFullPathName() });
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    // A WAV writer must seek back to complete its header, which a FIFO cannot.
    const auto refused = runRenderer ({ input.getFullPathName(), "-o", fifo.getFullPathName() });
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_EQ (refused.output.trim(), "oravel-render: cannot write '" + fifo.getFullPathName()
                                          + "': it is a FIFO (named pipe), and this output needs a file it can seek in");

    const auto received = reader.finish().toString();
    EXPECT_EQ (juce::StringArray::fromLines (received.trim()).size(), 100);
    // The FIFO must receive the same bytes as the regular log file.
    EXPECT_EQ (received, fileLog.loadFileAsString()) << "every line, as a file gets them";
    EXPECT_EQ (fileTypeOf (fifo), S_IFIFO);
}
