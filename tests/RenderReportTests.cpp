// The picture of a render: what the processor did over time, gathered into
// columns of fixed number and drawn where a reader looks for it.

#include "render/RenderReport.h"
#include "RenderTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace
{
class RenderReportFile : public TestWithTemporaryFolder {};

/** True for a pixel drawn with ink: darker than the pale lanes and grid. */
bool isInk (juce::Colour colour)
{
    return colour.getPerceivedBrightness() < 0.8f;
}
} // namespace

TEST (RenderTimeline, GathersAnyLengthIntoItsColumns)
{
    // An hour at 48 kHz in blocks of 512: far more blocks than columns.
    constexpr juce::int64 total = 3600LL * 48000;
    RenderTimeline timeline (total, 48000.0, 512, 1000);
    ASSERT_EQ (timeline.getColumns().size(), 1000u);
    EXPECT_DOUBLE_EQ (timeline.getSeconds(), 3600.0);

    for (juce::int64 position = 0; position < total; position += 512)
    {
        BlockReading reading;
        const auto inFirstColumn = position < total / 1000;
        reading.inputPeak = inFirstColumn && position == 512 ? 0.9f : 0.1f;
        // Within the first column, a confident 200 Hz and a doubtful 400 Hz.
        reading.pitchHz = inFirstColumn ? (position % 1024 == 0 ? 200.0f : 400.0f) : 0.0f;
        reading.pitchConfidence = inFirstColumn ? (position % 1024 == 0 ? 0.9f : 0.1f) : 0.0f;
        reading.harmonicCutDb[1] = position == 10 * 512 ? -7.0f : -1.0f;
        timeline.add (position, reading);
    }

    const auto& first = timeline.getColumns().front();
    EXPECT_FLOAT_EQ (first.inputPeak, 0.9f) << "the loudest block's peak";
    EXPECT_NEAR (first.pitchHz, 220.0f, 0.5f) << "weighted by confidence";
    EXPECT_NEAR (first.pitchConfidence, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (first.harmonicCutDb[1], -7.0f) << "the deepest block's cut";
    EXPECT_FLOAT_EQ (timeline.getColumns().back().harmonicCutDb[1], -1.0f);
    EXPECT_FLOAT_EQ (timeline.getColumns().back().pitchHz, 0.0f);

    // A short render keeps a column per block.
    EXPECT_EQ (RenderTimeline (10 * 512 + 1, 48000.0, 512, 1000).getColumns().size(), 11u);
}

TEST_F (RenderReportFile, TheDemoToneShowsItsFundamentalOnThePitchLane)
{
    const auto report = folder.getChildFile ("report.png");
    const auto result = runRenderer ({ "-o", folder.getChildFile ("demo.wav").getFullPathName(), "--report", report.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto image = juce::ImageFileFormat::loadFrom (report);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), RenderReport::designWidth);
    ASSERT_EQ (image.getHeight(), RenderReport::designHeight);

    // Past the first half second, where the analysis has found the note, every
    // column of the lane holds ink at the demo's 196 Hz and nowhere else.
    const auto lane = RenderReport::pitchLane().toNearestInt();
    const auto expectedY = RenderReport::pitchY (196.0f);
    int columnsWithInk = 0;

    for (int x = lane.getX() + lane.getWidth() / 6; x < lane.getRight() - 20; x += 7)
    {
        int inkNearNote = 0;
        for (int y = lane.getY() + 1; y < lane.getBottom() - 1; ++y)
        {
            if (! isInk (image.getPixelAt (x, y)))
                continue;

            EXPECT_NEAR ((float) y, expectedY, 6.0f) << "ink away from the note at x " << x;
            ++inkNearNote;
        }

        columnsWithInk += inkNearNote > 0 ? 1 : 0;
    }

    EXPECT_GT (columnsWithInk, 100);

    // The same render draws the same picture.
    const auto again = folder.getChildFile ("again.png");
    ASSERT_EQ (runRenderer ({ "-o", folder.getChildFile ("demo.wav").getFullPathName(), "--report", again.getFullPathName() }).exitCode, 0);
    juce::MemoryBlock first, second;
    report.loadFileAsData (first);
    again.loadFileAsData (second);
    EXPECT_TRUE (first == second);
}

TEST_F (RenderReportFile, FollowsTheOutputRules)
{
    const auto input = folder.getChildFile ("in.wav");
    writeAudioFile (input, sines (1, 24000, 48000.0), { AudioFileFormat::wav, 0, 48000.0, 1 });
    const auto output = folder.getChildFile ("out.wav");

    // A report path that cannot be written fails the render before it starts.
    const auto refused = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--report", folder.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (refused.output.trim(), "oravel-render: cannot write '" + folder.getFullPathName() + "': it is a folder");
    EXPECT_FALSE (output.exists());

    // Through a link to its target; a render that fails leaves the old one.
    const auto target = folder.getChildFile ("target.png");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto link = folder.getChildFile ("link.png");
    ASSERT_EQ (::symlink ("target.png", link.getFullPathName().toRawUTF8()), 0);

    const auto failed = runRenderer ({ input.getFullPathName(), "-o", folder.getChildFile ("no/such/out.wav").getFullPathName(),
                                       "--report", link.getFullPathName() });
    EXPECT_EQ (failed.exitCode, 1);
    EXPECT_EQ (target.loadFileAsString(), "old");

    const auto written = runRenderer ({ input.getFullPathName(), "-o", output.getFullPathName(), "--report", link.getFullPathName() });
    ASSERT_EQ (written.exitCode, 0) << written.output;
    EXPECT_EQ (fileTypeOf (link), S_IFLNK);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (target).isValid());
}
