/*
 * Checks blendThinStroke, which blends a stroke of given thickness and colour along a polyline
 * into bitmap data, limited to an area and leaving out a rectangle. Its output is compared with
 * JUCE's mitered strokePath of the same closed polyline: per-pixel coverage within a stated number
 * of levels and total ink within 1 %. Further tests require that drawing tile by tile gives the
 * same pixels as drawing once, that the left-out rectangle stays untouched, that empty,
 * zero-thickness or off-picture input draws nothing, and that repeated, NaN and infinite points
 * leave the rest of the line intact.
 */
#include "support/DisplayTestSupport.h"
#include "displays/ThinStroke.h"
#include "displays/WaveOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Polyline = std::vector<juce::Point<float>>;

// Evenly spaced points at angles twoPi * i / points; the first point is not repeated at the end,
// since closing the ring is left to the stroke.
Polyline circle (juce::Point<float> centre, float radius, int points)
{
    Polyline line;

    for (int i = 0; i < points; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) points;
        line.push_back (centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius);
    }

    return line;
}

/** The figure's first outline, flattened as the figure flattens it. */
Polyline figureOutline (float size)
{
    const auto& outline = getFigureOutlines()[0];
    juce::Path path;
    // Scaled by size and centred at (100, 80), the middle of the 200 x 160 picture.
    const auto place = [size] (juce::Point<float> p) { return p * size + juce::Point<float> (100.0f, 80.0f); };
    path.startNewSubPath (place (outline.start));

    for (const auto& segment : outline.segments)
        path.cubicTo (place (segment.control1), place (segment.control2), place (segment.end));

    Polyline line;

    // PathFlatteningIterator yields straight pieces; keeping each end point and dropping any
    // within 0.001 of the last one kept gives a polyline without repeats.
    for (juce::PathFlatteningIterator it (path); it.next();)
        if (line.empty() || line.back().getDistanceFrom ({ it.x2, it.y2 }) > 0.001f)
            line.push_back ({ it.x2, it.y2 });

    // The closing piece ends on the first point, which the ring joins back to anyway.
    if (line.back().getDistanceFrom (line.front()) < 0.001f)
        line.pop_back();

    return line;
}

juce::Path closedPath (const Polyline& line)
{
    juce::Path path;
    path.startNewSubPath (line.front());

    for (size_t i = 1; i < line.size(); ++i)
        path.lineTo (line[i]);

    path.closeSubPath();
    return path;
}

juce::Image blackPicture()
{
    // Cleared opaque black, 200 x 160, the size of every picture in these tests.
    return { juce::Image::RGB, 200, 160, true, juce::SoftwareImageType() };
}

/** White, opaque: each pixel's level is the stroke's coverage. */
juce::Image strokedHere (const Polyline& line, float thickness, juce::Rectangle<int> area = { 200, 160 }, juce::Rectangle<int> leftOut = {})
{
    auto picture = blackPicture();
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
    // White on black makes each channel 255 times the coverage, which compare reads from green.
    blendThinStroke (pixels, line, thickness, juce::Colours::white, area, leftOut);
    return picture;
}

juce::Image strokedByJuce (const Polyline& line, float thickness)
{
    auto picture = blackPicture();
    juce::Graphics g (picture);
    g.setColour (juce::Colours::white);
    // Mitered joins; closedPath makes the polyline one closed ring, so there are no end caps.
    g.strokePath (closedPath (line), juce::PathStrokeType (thickness, juce::PathStrokeType::mitered));
    return picture;
}

struct Comparison
{
    int largestDifference = 0; // in levels, at one pixel
    double inkHere = 0.0, inkByJuce = 0.0; // the sum of coverage
};

Comparison compare (const juce::Image& here, const juce::Image& byJuce)
{
    Comparison result;

    for (int y = 0; y < here.getHeight(); ++y)
    {
        for (int x = 0; x < here.getWidth(); ++x)
        {
            const auto a = here.getPixelAt (x, y).getGreen(), b = byJuce.getPixelAt (x, y).getGreen();
            result.largestDifference = juce::jmax (result.largestDifference, std::abs (a - b));
            // Dividing by 255 turns levels into coverage, so ink is the covered area in pixels.
            result.inkHere += a / 255.0;
            result.inkByJuce += b / 255.0;
        }
    }

    return result;
}
} // namespace

TEST (ThinStroke, CoversWhatJuceStrokesWithTheSameInk)
{
    const struct
    {
        const char* name;
        Polyline line;
        float thickness;
        // The allowed per-pixel difference in levels: 64, a quarter of full coverage, for the
        // square's corners and 32 for every other case.
        int largestDifference;
    } cases[] = {
        // Square corners: a box across one side does not see the other side's
        // end, so the corner pixels differ by a quarter; the sides are exact.
        { "a square on the pixel grid", { { 20.5f, 20.5f }, { 120.5f, 20.5f }, { 120.5f, 100.5f }, { 20.5f, 100.5f } }, 2.0f, 64 },
        // Its points on pixel centres and on the diagonals, where the segments
        // change from column to row order: a pixel split between two segments
        // by rounding would be missing or drawn twice.
        { "a fine circle, thin", circle ({ 100.0f, 80.0f }, 60.0f, 400), 1.3f, 32 },
        { "a fine circle, thinner than a pixel", circle ({ 100.0f, 80.0f }, 60.0f, 400), 0.45f, 32 },
        { "a fine circle, thick", circle ({ 100.0f, 80.0f }, 60.0f, 400), 4.0f, 32 },
        { "a coarse circle", circle ({ 100.0f, 80.0f }, 60.0f, 24), 1.6f, 32 },
        { "the figure's outline", figureOutline (70.0f), 1.6f, 32 },
        { "the figure's outline at scale 2", figureOutline (70.0f), 3.2f, 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = compare (strokedHere (c.line, c.thickness), strokedByJuce (c.line, c.thickness));
        EXPECT_LE (result.largestDifference, c.largestDifference);
        // Total ink must match JUCE's within 1 %, so small per-pixel differences cannot add up
        // along the line.
        EXPECT_NEAR (result.inkHere, result.inkByJuce, 0.01 * result.inkByJuce);
    }
}

TEST (ThinStroke, DrawnInPiecesEqualsDrawnWholeAndLeavesOutWhatItIsTold)
{
    // Over a picture whose pixels differ, so that a pixel blended twice or
    // on the wrong spot shows; a translucent colour, as the figure's.
    juce::Image below (juce::Image::RGB, 200, 160, false, juce::SoftwareImageType());
    juce::Random random (7);

    for (int y = 0; y < below.getHeight(); ++y)
        for (int x = 0; x < below.getWidth(); ++x)
            below.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256)));

    const auto colour = juce::Colour (0x80a124f5u);
    // Blends each piece in turn into one copy of below, so a pixel blended by two pieces would
    // take the translucent colour twice.
    const auto draw = [&] (const Polyline& line, float thickness, const std::vector<juce::Rectangle<int>>& pieces, juce::Rectangle<int> leftOut)
    {
        auto picture = below.createCopy();
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);

        for (const auto& piece : pieces)
            blendThinStroke (pixels, line, thickness, colour, piece, leftOut);

        return picture;
    };

    // Tiles of odd sizes whose edges cut the stroke everywhere, together
    // covering the picture and more.
    std::vector<juce::Rectangle<int>> tiles;

    // 31 x 23 tiles stepping by their own size abut without overlap; starting at -5 and reaching x
    // 212 and y 179 they cover the 200 x 160 picture with room to spare.
    for (int y = -5; y < 170; y += 23)
        for (int x = -5; x < 210; x += 31)
            tiles.push_back ({ x, y, 31, 23 });

    const juce::Rectangle<int> leftOut (140, 40, 50, 60); // across the stroke's right side

    for (const auto& [name, line, thickness] : { std::tuple { "the figure's outline", figureOutline (70.0f), 1.6f },
                                                 std::tuple { "the figure's outline at scale 2", figureOutline (70.0f), 3.2f },
                                                 std::tuple { "a coarse circle", circle ({ 100.0f, 80.0f }, 60.0f, 24), 1.6f } })
    {
        SCOPED_TRACE (name);
        const auto whole = draw (line, thickness, { below.getBounds() }, {});
        // The stroke must change the picture at all, or the comparisons below would pass
        // trivially.
        EXPECT_FALSE (testing_support::samePixels (whole, below));
        EXPECT_TRUE (testing_support::samePixels (draw (line, thickness, tiles, {}), whole));

        const auto withHole = draw (line, thickness, tiles, leftOut);
        // Inside leftOut nothing changes, although the whole drawing does change pixels there.
        EXPECT_TRUE (testing_support::samePixels (withHole.getClippedImage (leftOut), below.getClippedImage (leftOut)));
        EXPECT_FALSE (testing_support::samePixels (whole.getClippedImage (leftOut), below.getClippedImage (leftOut)));

        auto holeFilled = withHole.createCopy();
        // Clearing leftOut in both pictures makes the comparison cover every other pixel.
        holeFilled.clear (leftOut);
        auto wholeFilled = whole.createCopy();
        wholeFilled.clear (leftOut);
        EXPECT_TRUE (testing_support::samePixels (holeFilled, wholeFilled)) << "everything else drawn as whole";
    }
}

TEST (ThinStroke, DrawsNothingWithoutALineOrThickness)
{
    const auto blank = blackPicture();

    // Fewer than two points, zero thickness, or a radius-30 circle centred at (-100, -80), which
    // lies wholly left of and above the picture.
    for (const auto& [name, line, thickness] : { std::tuple { "no points", Polyline(), 2.0f },
                                                 std::tuple { "one point", Polyline { { 50.0f, 50.0f } }, 2.0f },
                                                 std::tuple { "no thickness", circle ({ 100.0f, 80.0f }, 60.0f, 24), 0.0f },
                                                 std::tuple { "all outside", circle ({ -100.0f, -80.0f }, 30.0f, 24), 2.0f } })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (testing_support::samePixels (strokedHere (line, thickness), blank));
    }
}

TEST (ThinStroke, PassesOverRepeatedPoints)
{
    const auto line = circle ({ 100.0f, 80.0f }, 60.0f, 24);
    const auto expected = strokedHere (line, 1.6f);

    auto repeatedInside = line;
    // Two more copies of line[5] go before it, making three in a row.
    repeatedInside.insert (repeatedInside.begin() + 5, 2, line[5]);
    auto closedByItsFirst = line;
    closedByItsFirst.push_back (line.front());
    auto startingTwice = line;
    startingTwice.insert (startingTwice.begin(), line.front());

    for (const auto& [name, repeated] : { std::pair { "a point three times", repeatedInside },
                                          std::pair { "the last point on the first", closedByItsFirst },
                                          std::pair { "the first point twice", startingTwice } })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (testing_support::samePixels (strokedHere (repeated, 1.6f), expected));
    }

    // Three equal points make no piece of any length.
    EXPECT_TRUE (testing_support::samePixels (strokedHere ({ line[0], line[0], line[0] }, 1.6f), blackPicture())) << "one point, thrice";

    // A point that is not a number is passed over too; one out at infinity
    // leaves the rest of the line drawn, and nothing beyond the picture.
    auto withNaN = line;
    // The NaN point goes between line[2] and line[3]; matching expected means the line runs from
    // line[2] straight to line[3] as if it were absent.
    withNaN.insert (withNaN.begin() + 3, { std::numeric_limits<float>::quiet_NaN(), 10.0f });
    EXPECT_TRUE (testing_support::samePixels (strokedHere (withNaN, 1.6f), expected));

    auto withInfinity = line;
    // Here a point is replaced, not inserted, so expected no longer applies; only the remaining
    // pieces must show.
    withInfinity[3] = { std::numeric_limits<float>::infinity(), 10.0f };
    EXPECT_FALSE (testing_support::samePixels (strokedHere (withInfinity, 1.6f), blackPicture()));
}
