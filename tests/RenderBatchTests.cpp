// Many files in one run of the renderer: each on its own, the failures told
// apart, the same bytes however many jobs share the work, and progress bars
// only for a person watching a terminal.

#include "render/ProgressDisplay.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
// Fixture over a per-test temporary folder; writeTones makes count stereo WAVs, tone n at 110 + 40
// n Hz (110, 150, 190, ...).
class RenderBatch : public TestWithTemporaryFolder
{
protected:
    /** count stereo tones of two seconds, of different pitches, as WAV files. */
    juce::StringArray writeTones (int count)
    {
        juce::StringArray paths;
        for (int n = 0; n < count; ++n)
        {
            const auto file = folder.getChildFile ("tone" + juce::String (n) + ".wav");
            juce::AudioBuffer<float> tone (2, 96000);
            for (int i = 0; i < tone.getNumSamples(); ++i)
            {
                float sample = 0.0f;
                for (int k = 1; k <= 8; ++k)
                    sample += 0.2f / (float) k * (float) std::sin (juce::MathConstants<double>::twoPi * (110.0 + 40.0 * n) * k * i / 48000.0);
                tone.setSample (0, i, sample);
                tone.setSample (1, i, 0.8f * sample);
            }
            writeAudioFile (file, tone, { AudioFileFormat::wav, 0, 48000.0, 2 });
            paths.add (file.getFullPathName());
        }
        return paths;
    }
};

// The spawned renderer is given this process's environment.
extern "C" char** environ;

/** Runs the renderer with its standard error on a new terminal; returns what
    the terminal received. */
juce::String runRendererOnTerminal (const juce::StringArray& args)
{
    // openpty gives a pair: terminal is read by the test, and device is handed to the child; if no
    // pair can be had, the result is empty.
    int terminal = -1, device = -1;
    if (::openpty (&terminal, &device, nullptr, nullptr, nullptr) != 0)
        return {};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's standard error goes to the terminal device, so the renderer sees a terminal
    // there, while standard output is discarded and only standard error is captured.
    posix_spawn_file_actions_adddup2 (&actions, device, STDERR_FILENO);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    // argv starts with the renderer's path, then the arguments, and ends with a null pointer; the
    // pointers point into strings, which outlive the spawn.
    std::vector<std::string> strings { ORAVEL_RENDER_EXE };
    for (const auto& arg : args)
        strings.push_back (arg.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    const auto spawned = ::posix_spawn (&child, ORAVEL_RENDER_EXE, &actions, nullptr, argv.data(), environ) == 0;
    // The parent closes its copy of the device right after spawning; otherwise the terminal would
    // stay open after the child exits and the read loop would not end.
    posix_spawn_file_actions_destroy (&actions);
    ::close (device);

    juce::MemoryOutputStream received;
    char buffer[4096];
    // Reads until the child has gone and closed the terminal (EIO).
    for (ssize_t got; spawned && (got = ::read (terminal, buffer, sizeof (buffer))) > 0;)
        received.write (buffer, (size_t) got);

    ::close (terminal);
    // The child is reaped only if it was spawned.
    if (spawned)
        ::waitpid (child, nullptr, 0);

    // Everything the terminal received, escape sequences included.
    return received.toString();
}
} // namespace

TEST_F (RenderBatch, OneBadInputFailsAloneAndTheRunSaysSo)
{
    auto inputs = writeTones (3);
    const auto bad = folder.getChildFile ("broken.wav");
    bad.replaceWithText ("not audio at all");
    // The unreadable file goes in as the second of four inputs.
    inputs.insert (1, bad.getFullPathName());

    const auto out = folder.getChildFile ("out");
    auto args = inputs;
    // The trailing slash names the output as a folder, and two jobs share the work.
    args.addArray ({ "-o", out.getFullPathName() + "/", "--jobs", "2" });
    const auto result = runRenderer (args);

    EXPECT_EQ (result.exitCode, 1) << result.output;
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    // Exactly one line carries the renderer's error prefix.
    const auto errorLines = std::count_if (lines.begin(), lines.end(), [] (const auto& line) { return line.startsWith ("oravel-render: "); });
    EXPECT_EQ (errorLines, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("oravel-render: cannot read '" + bad.getFullPathName() + "'")) << result.output;

    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (readAudioFile (out.getChildFile ("tone" + juce::String (n) + ".wav")).samples.getNumSamples(), 96000) << n;
    EXPECT_FALSE (out.getChildFile ("broken.wav").exists());
    // Only the three renders remain in the output folder.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3) << "no temporary file is left";

    // The table: a row per input in the order given, the failure marked, the tally last.
    const auto rowOf = [&lines] (const juce::String& name)
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith (name + " "))
                return i;
        return -1;
    };
    ASSERT_GE (rowOf ("tone0.wav"), 0) << result.output;
    // Rows follow the order the inputs were given, not the order the jobs finished.
    EXPECT_LT (rowOf ("tone0.wav"), rowOf ("broken.wav"));
    EXPECT_LT (rowOf ("broken.wav"), rowOf ("tone1.wav"));
    EXPECT_TRUE (lines[rowOf ("broken.wav")].contains ("FAILED"));
    EXPECT_TRUE (lines[rowOf ("tone1.wav")].contains ("-> " + out.getChildFile ("tone1.wav").getFullPathName()));
    EXPECT_TRUE (lines[lines.size() - 1].startsWith ("3 of 4 files rendered")) << lines[lines.size() - 1];
    EXPECT_TRUE (lines[lines.size() - 1].endsWith ("1 failed: broken.wav"));

    // All good, quietly: nothing said, and success.
    inputs.remove (1);
    args = inputs;
    args.addArray ({ "-o", out.getFullPathName(), "--quiet" });
    const auto quiet = runRenderer (args);
    EXPECT_EQ (quiet.exitCode, 0);
    EXPECT_EQ (quiet.output, "");
}

TEST_F (RenderBatch, OneJobOrTwoWriteTheSameBytes)
{
    const auto inputs = writeTones (4);

    for (const auto* jobs : { "1", "2" })
    {
        auto args = inputs;
        // Each job count writes FLAC at 16 bits into its own folder, jobs1 or jobs2.
        args.addArray ({ "-o", folder.getChildFile (juce::String ("jobs") + jobs).getFullPathName() + "/", "--jobs", jobs,
                         "--format", "flac", "--bits", "16", "--quiet" });
        const auto result = runRenderer (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
    }

    for (int n = 0; n < 4; ++n)
    {
        const auto name = "tone" + juce::String (n) + ".flac";
        juce::MemoryBlock one, two;
        ASSERT_TRUE (folder.getChildFile ("jobs1").getChildFile (name).loadFileAsData (one)) << name;
        ASSERT_TRUE (folder.getChildFile ("jobs2").getChildFile (name).loadFileAsData (two)) << name;
        // Over 10000 bytes shows real audio was encoded, and the two files must then be
        // byte-identical.
        EXPECT_GT (one.getSize(), 10000u);
        EXPECT_TRUE (one == two) << name;
    }
}

TEST_F (RenderBatch, TwoInputsOfOneNameAndAnOutputOverItsInputAreRefused)
{
    const auto inputs = writeTones (1);
    const auto other = folder.getChildFile ("other");
    ASSERT_TRUE (other.createDirectory());
    ASSERT_TRUE (juce::File (inputs[0]).copyFileTo (other.getChildFile ("tone0.wav")));

    const auto out = folder.getChildFile ("out");
    // Two inputs named tone0.wav in different folders map to one output name: the second is
    // refused and the first is still rendered.
    const auto twice = runRenderer ({ inputs[0], other.getChildFile ("tone0.wav").getFullPathName(), "-o", out.getFullPathName() });
    EXPECT_EQ (twice.exitCode, 1);
    EXPECT_TRUE (twice.output.contains ("oravel-render: cannot write '" + out.getChildFile ("tone0.wav").getFullPathName()
                                        + "': an earlier input is written there")) << twice.output;
    EXPECT_TRUE (twice.output.contains ("1 of 2 files rendered")) << twice.output;

    juce::MemoryBlock before, after;
    juce::File (inputs[0]).loadFileAsData (before);
    // Writing into the input's own folder would overwrite it; the run fails, and the input's bytes
    // stay unchanged.
    const auto overItself = runRenderer ({ inputs[0], "-o", folder.getFullPathName() + "/" });
    EXPECT_EQ (overItself.exitCode, 1);
    EXPECT_TRUE (overItself.output.contains ("it is the input itself")) << overItself.output;
    juce::File (inputs[0]).loadFileAsData (after);
    EXPECT_TRUE (before == after);
}

TEST_F (RenderBatch, ProgressBarsAppearOnlyOnATerminal)
{
    const auto inputs = writeTones (2);
    auto args = inputs;
    args.addArray ({ "-o", folder.getChildFile ("out").getFullPathName() + "/", "--jobs", "1" });

    // Through a pipe, as a script or a log sees it: the table and nothing else.
    const auto piped = runRenderer (args);
    ASSERT_EQ (piped.exitCode, 0) << piped.output;
    EXPECT_FALSE (piped.output.contains ("\x1b"));
    EXPECT_FALSE (piped.output.contains ("files done"));
    // Through a pipe the output has no escape character, no progress line and exactly four lines.
    EXPECT_EQ (juce::StringArray::fromLines (piped.output.trim()).size(), 4) << piped.output;

    // On a terminal: bars, drawn over in place.
    const auto watched = runRendererOnTerminal (args);
    EXPECT_TRUE (watched.contains ("files done")) << watched;
    // The escape sequence shows the bars were redrawn in place.
    EXPECT_TRUE (watched.contains ("\x1b[")) << watched;

    args.add ("--quiet");
    // Quiet prints nothing, even on a terminal.
    EXPECT_EQ (runRendererOnTerminal (args), "");
}

TEST (ProgressDisplay, ShowsEachFileAndTheBatchWithTheTimeLeft)
{
    // Per-file name and fraction, then the batch state: files done, files in total, fraction, and
    // seconds left or none.
    const auto single = ProgressDisplay::format ({ { "take.flac", 0.5f } }, { 0, 1, 0.5f, 75.0 });
    ASSERT_EQ (single.size(), 1);
    EXPECT_TRUE (single[0].startsWith ("take.flac "));
    // A 30-cell bar: at 50 %, 15 marks and 15 dashes.
    EXPECT_TRUE (single[0].contains ("[###############---------------]  50 %"));
    // 75 seconds shown as 1:15.
    EXPECT_TRUE (single[0].endsWith ("about 1:15 left"));

    const auto batch = ProgressDisplay::format ({ { "a-very-long-name-of-a-take-from-the-session.wav", 0.25f }, { "b.wav", 1.0f } },
                                                { 3, 8, 0.4f, std::nullopt });
    // Two files give three lines: one per file and the batch line last.
    ASSERT_EQ (batch.size(), 3);
    // A long name is cut to its first 25 characters followed by an ellipsis.
    EXPECT_TRUE (batch[0].startsWith ("a-very-long-name-of-a-tak... [")) << batch[0];
    EXPECT_TRUE (batch[1].contains ("[##############################] 100 %"));
    EXPECT_TRUE (batch[2].startsWith ("3 of 8 files done"));
    // With no estimate the line ends at the percentage.
    EXPECT_TRUE (batch[2].endsWith ("40 %")) << "no estimate before there is one";
}

TEST_F (RenderBatch, AFullDiskFailsOnlyTheFileItStops)
{
    const auto inputs = writeTones (2);
    const auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    // A device that refuses every write as a full disk does, reached through a link.
    const auto full = out.getChildFile ("tone1.wav");
    // tone1.wav is a link to the full device, so writing it fails as a full disk does.
    ASSERT_EQ (::symlink ("/dev/full", full.getFullPathName().toRawUTF8()), 0);

    auto args = inputs;
    args.addArray ({ "-o", out.getFullPathName() });
    const auto result = runRenderer (args);

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.contains ("oravel-render: cannot write '" + full.getFullPathName() + "': no space left on device"))
        << result.output;
    EXPECT_TRUE (result.output.contains ("1 of 2 files rendered")) << result.output;
    // The other file still renders in full, and the link is left as a link.
    EXPECT_EQ (readAudioFile (out.getChildFile ("tone0.wav")).samples.getNumSamples(), 96000);
    EXPECT_EQ (fileTypeOf (full), S_IFLNK);
}
