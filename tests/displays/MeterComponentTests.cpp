/*
 * Checks a level meter that is fed per frame through setLevels and updateMaxPeak and read back
 * through segment states, readout text and colour, layout geometry, repaint and sprite-build
 * counters and painted pixels. Every test builds an OutputMeter, whose constructor hides the input
 * meter before setSize, so the first layout already has its final columns; every call then
 * addresses column 1 only. Segment states are encoded as a 25-character string, one letter per
 * segment from the top, so a whole column is compared in one expectation.
 */
#include "support/DisplayTestSupport.h"
#include "displays/MeterComponent.h"

#include <gtest/gtest.h>

namespace
{
// Marks from 0 down to -24 in steps of 6; the cases below put segment i at about -i, so -24 is the
// bottom segment, 24.
std::vector<ScaleMark> outputScale()
{
    return { { 0.0f, "0", true }, { -6.0f, "-6", false }, { -12.0f, "-12", true },
             { -18.0f, "-18", false }, { -24.0f, "-24", true } };
}

/** The meter as the main view sets it up, output pair only, at its size in a
    1493 x 1068 canvas drawn 1:1. */
struct OutputMeter
{
    // setSize lays the meter out at once, so a new fixture is ready to paint and its sprite count
    // already includes that layout.
    explicit OutputMeter (int width = 298, int height = 594)
    {
        meter.setShowInputMeter (false);
        meter.setSize (width, height);
    }

    /** One character per segment, top first: o off, l lit, r rms, h hold. */
    std::string segments() const
    {
        std::string result;

        // Indexing "olrh" by the state's integer value assumes getSegmentState yields 0 to 3 in
        // the order off, lit, rms, hold.
        for (int i = 0; i < 25; ++i)
            result += "olrh"[(int) meter.getSegmentState (1, i)];

        return result;
    }

    juce::Image paint (float scale = 1.0f) { return testing_support::paintOffscreen (meter, scale); }

    tvui::Palette palette;
    // palette is declared first, so it is constructed before meter, which is built from it.
    MeterComponent meter { palette, MeterConfig {}, outputScale() };
};

std::string repeated (char c, int count) { return std::string ((size_t) count, c); }

//==============================================================================
TEST (MeterComponent, SegmentStatesFollowPeakHoldAndRms)
{
    struct Case
    {
        float peak, rms, hold;
        std::string expected;
    };

    // Worked case: peak -6 and rms -10 leave segments 0 to 5 off, light 6 to 9, mark 10 as rms and
    // light 11 to 24; with hold also at -10 the hold letter takes segment 10 instead.
    const Case cases[] = {
        { -3.4f, -100.0f, -3.4f, "ooo" "h" + repeated ('l', 21) }, // hold index roundToInt (3.4) = 3
        { -30.0f, -100.0f, -30.0f, repeated ('o', 25) }, // the hold needs a level above -24
        { 0.0f, -100.0f, 0.0f, "h" + repeated ('l', 24) },
        { 1.5f, -100.0f, -100.0f, repeated ('l', 25) },
        { 1.5f, -100.0f, 1.5f, "h" + repeated ('l', 24) }, // a hold above the top sits on the top
        { -100.0f, -100.0f, -2.5f, "ooh" + repeated ('o', 22) }, // 2.5 rounds half to even: 2
        { -100.0f, -100.0f, -3.5f, "oooo" "h" + repeated ('o', 20) }, // 3.5 rounds to 4
        { -6.0f, -10.0f, -100.0f, "oooooo" "llll" "r" + repeated ('l', 14) },
        { -6.0f, -10.0f, -10.0f, "oooooo" "llll" "h" + repeated ('l', 14) }, // hold wins over rms
        { -24.0f, -24.0f, -24.0f, repeated ('o', 24) + "l" }, // markers need a level above -24
    };

    for (const auto& c : cases)
    {
        OutputMeter fixture;
        // A fresh fixture per case, so no hold or maximum carries over from the case before.
        fixture.meter.setLevels (1, c.peak, c.rms, c.hold);
        EXPECT_EQ (fixture.segments(), c.expected) << "peak " << c.peak << ", rms " << c.rms << ", hold " << c.hold;
    }
}

TEST (MeterComponent, ReadoutShowsTheHighestPeakInTenths)
{
    const tvui::Palette palette;

    struct Case
    {
        float maxPeak;
        const char* text;
        juce::Colour colour;
    };

    // Above 0 the readout is violet0, from 0 down blue6; -49.96 prints as -50.0 while -50 itself
    // reads -inf, so the -inf cut compares the unrounded value with -50.
    const Case cases[] = {
        { 1.5f, "1.5", palette.violet0 },
        { 0.0f, "0.0", palette.blue6 },
        { -12.34f, "-12.3", palette.blue6 },
        { -49.96f, "-50.0", palette.blue6 },
        { -50.0f, "-inf", palette.blue6 },
    };

    for (const auto& c : cases)
    {
        OutputMeter fixture;
        fixture.meter.setLevels (1, c.maxPeak, -100.0f, c.maxPeak);
        // setLevels keeps the segments consistent; the readout text comes from updateMaxPeak, as
        // the next test shows using it alone.
        fixture.meter.updateMaxPeak (1, c.maxPeak);
        EXPECT_EQ (fixture.meter.getReadoutText (1), c.text) << c.maxPeak;
        EXPECT_EQ (fixture.meter.getReadoutColour (1), c.colour) << c.maxPeak;
    }
}

TEST (MeterComponent, MaxPeakOnlyGrowsUntilAClickResetsIt)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;

    meter.updateMaxPeak (1, -3.0f);
    meter.updateMaxPeak (1, -9.0f);
    EXPECT_EQ (meter.getReadoutText (1), "-3.0");

    // Any point inside the component; the click clears the held maximum back to -inf.
    const auto click = testing_support::mouseEventAt (meter, { 10.0f, 10.0f });
    meter.mouseDown (click);
    EXPECT_EQ (meter.getReadoutText (1), "-inf");

    meter.updateMaxPeak (1, -60.0f);
    EXPECT_EQ (meter.getReadoutText (1), "-inf") << "nothing above -50 yet";
    meter.updateMaxPeak (1, -20.0f);
    EXPECT_EQ (meter.getReadoutText (1), "-20.0");
}

TEST (MeterComponent, RepaintsOnlyWhenASegmentOrTheReadoutChanges)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;

    // One frame's feed, as the editor gives it; JUCE merges the frame's repaint requests into one paint.
    const auto repaintsAfter = [&meter] (float peak, float hold)
    {
        // Compares the component's repaint-request counter before and after one frame, so a
        // repeated frame must leave it unchanged.
        const auto before = meter.getRepaintRequestCount();
        meter.setLevels (1, peak, -100.0f, hold);
        meter.updateMaxPeak (1, peak);
        return meter.getRepaintRequestCount() > before;
    };

    EXPECT_TRUE (repaintsAfter (-6.0f, -6.0f)) << "the first frame after a layout";
    EXPECT_FALSE (repaintsAfter (-6.0f, -6.0f)) << "the same levels again";
    // -6.2 still rounds to segment 6 and the readout keeps the earlier -6.0, so nothing visible
    // changes; -5.98 also prints as -6.0, while -5.9 is a new tenth.
    EXPECT_FALSE (repaintsAfter (-6.2f, -6.0f)) << "same segments, readout keeps the highest peak";
    EXPECT_FALSE (repaintsAfter (-5.98f, -5.98f)) << "the readout rounds to the same tenth";
    EXPECT_TRUE (repaintsAfter (-5.9f, -5.9f)) << "a new tenth in the readout";
    // Dropping to -12 turns segments 6 to 11 off while the hold and the readout stay at -5.9.
    EXPECT_TRUE (repaintsAfter (-12.0f, -5.9f)) << "segments went dark";
    EXPECT_FALSE (repaintsAfter (-12.0f, -5.9f));

    // reset clears the held maximum, so the same -12 frame now prints -12.0 instead of -5.9.
    meter.reset();
    EXPECT_TRUE (repaintsAfter (-12.0f, -5.9f)) << "after a reset the readout differs";
}

TEST (MeterComponent, FillsTheHeightOfWideBoundsAndKeepsTallBoundsInside)
{
    // Design height in units: 24 gaps of 0.25 between 25 one-unit segments, 3.8 for the readout
    // row above, 2.125 plus 2.625 below, 39.55 in all; 300 px high gives about 7.59 px per unit.
    const auto designHeight = 0.25f * 24.0f + 25.0f + 3.8f + 2.125f + 2.625f;

    {
        OutputMeter wide (600, 300);
        EXPECT_FLOAT_EQ (wide.meter.getUnit(), 300.0f / designHeight);
        EXPECT_NEAR (wide.meter.getSegmentOrigin (1, 0).y - 3.8f * wide.meter.getUnit(), 0.0f, 1.0e-3f) << "readout row at the top";
    }

    {
        OutputMeter tall (100, 1000);
        const auto unit = tall.meter.getUnit();
        // Here the 100 px width limits the unit, so the column is shorter than 1000 px and has to
        // be centred.
        EXPECT_LT (unit, 1000.0f / designHeight);

        const auto top = tall.meter.getSegmentOrigin (1, 0);
        const auto bottom = tall.meter.getSegmentOrigin (1, 24);
        // The margin above the readout row must equal the margin below the last segment and its
        // 4.75 units (2.125 + 2.625).
        EXPECT_NEAR (top.y - 3.8f * unit, 1000.0f - (bottom.y + unit + 4.75f * unit), 1.0e-2f) << "centred vertically";
        EXPECT_GE (top.x, 0.0f) << "the first column lies inside the bounds";
        EXPECT_LE (top.x + 2.25f * unit, 100.0f) << "the second column lies inside the bounds";

        // The scale and the ticks keep 30 % of the width to the left.
        EXPECT_NEAR (top.x - 1.875f * unit, 30.0f, 1.0e-3f);
    }
}

/** Summed coverage along a row through the middle of a segment of the first
    column: the width of the square in logical pixels. */
float coveredWidth (const juce::Image& image, const MeterComponent& meter, int segment, float scale)
{
    // Samples the row through the segment's vertical middle from 1 px left of it to 1 px past its
    // right edge; the 0.25-unit gap keeps the second column out while the unit exceeds 4 px. Alpha
    // summed over physical pixels and divided by scale gives the width in logical pixels.
    const auto origin = meter.getSegmentOrigin (1, segment);
    const auto unit = meter.getUnit();
    const auto y = juce::roundToInt ((origin.y + 0.5f * unit) * scale);
    const auto left = (int) std::floor ((origin.x - 1.0f) * scale);
    const auto right = (int) std::ceil ((origin.x + unit + 1.0f) * scale); // the gap to the second column is 0.25 unit

    auto sum = 0.0f;

    for (int x = left; x < right; ++x)
        sum += image.getPixelAt (x, y).getFloatAlpha();

    return sum / scale;
}

TEST (MeterComponent, SegmentsKeepTheirTrueSizeAtEveryDisplayScale)
{
    OutputMeter fixture;
    // Every level at -100 leaves all segments off, so segment 7's centre is expected in blue3 at
    // each scale.
    fixture.meter.setLevels (1, -100.0f, -100.0f, -100.0f);

    // At 1.5 segment edges fall between physical pixels, yet the covered width must stay within
    // 0.2 of one unit.
    for (const auto scale : { 1.0f, 2.0f, 1.5f })
    {
        const auto image = fixture.paint (scale);
        EXPECT_NEAR (coveredWidth (image, fixture.meter, 7, scale), fixture.meter.getUnit(), 0.2f) << "scale " << scale;
        EXPECT_EQ (image.getPixelAt (juce::roundToInt ((fixture.meter.getSegmentOrigin (1, 7).x + 0.5f * fixture.meter.getUnit()) * scale),
                                     juce::roundToInt ((fixture.meter.getSegmentOrigin (1, 7).y + 0.5f * fixture.meter.getUnit()) * scale)),
                   fixture.palette.blue3);
    }
}

TEST (MeterComponent, SpritesAreBuiltByTheLayoutNotByFrames)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;
    // The constructor's setSize has already built the sprites once.
    const auto afterLayout = meter.getSpriteBuildCount();

    for (auto peak = -20.0f; peak < 0.0f; peak += 1.0f)
    {
        meter.setLevels (1, peak, -100.0f, peak);
        meter.updateMaxPeak (1, peak);
        fixture.paint();
    }

    EXPECT_EQ (meter.getSpriteBuildCount(), afterLayout);

    // A new size builds the sprites at layout time, not on the next paint.
    meter.setSize (200, 400);
    EXPECT_EQ (meter.getSpriteBuildCount(), afterLayout + 1);

    fixture.paint (2.0f);
    fixture.paint (2.0f);
    EXPECT_EQ (meter.getSpriteBuildCount(), afterLayout + 2) << "once more for a denser display, then kept";
}

TEST (MeterComponent, PaintsLitSegmentsAndTheReadoutColour)
{
    OutputMeter fixture;
    auto& meter = fixture.meter;
    // A peak of 1.5 is above the top segment, so all 25 are lit, and a hold of -100 marks none.
    meter.setLevels (1, 1.5f, -100.0f, -100.0f);
    meter.updateMaxPeak (1, 1.5f);

    const auto image = fixture.paint();
    // Centre of a segment's square; a column offset of 1.25 units passes the one-unit square and
    // its 0.25 gap into the second column.
    const auto centreOf = [&meter] (int segment, float columnOffset)
    {
        const auto origin = meter.getSegmentOrigin (1, segment);
        return juce::Point<int> (juce::roundToInt (origin.x + (columnOffset + 0.5f) * meter.getUnit()),
                                 juce::roundToInt (origin.y + 0.5f * meter.getUnit()));
    };

    // A pixel counts as violet when its red exceeds its green by more than 60 levels; checked at
    // top, middle and bottom in both columns.
    for (const auto segment : { 0, 12, 24 })
        for (const auto column : { 0.0f, 1.25f })
        {
            const auto p = centreOf (segment, column);
            const auto pixel = image.getPixelAt (p.x, p.y);
            EXPECT_GT (pixel.getRed(), pixel.getGreen() + 60) << "violet at segment " << segment;
        }

    // Some of the readout's text is drawn in violet0 above the segments.
    const auto top = meter.getSegmentOrigin (1, 0);
    auto violetPixels = 0;

    // Scans the 4 units above the top segment, which hold the 3.8-unit readout row, clamped at the
    // image's top edge.
    for (int y = juce::jmax (0, (int) (top.y - 4.0f * meter.getUnit())); y < (int) top.y; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            violetPixels += image.getPixelAt (x, y) == fixture.palette.violet0 ? 1 : 0;

    EXPECT_GT (violetPixels, 10);
}
} // namespace
