/*
 * Tests the drop and inner shadow renderers by painting them into a cleared square ARGB image and
 * measuring only its alpha channel: the weighted centre, the peak, boxes of half-opaque pixels and
 * pixel-by-pixel differences. Each shadow is built from parameters given as colour, radius, offset
 * and spread. paintShadow renders it for a path, and the geometry is checked against the shape
 * moved by the offset and grown by the spread. A fixture parameterised on drop or inner runs the
 * cache checks through the shared ShadowRenderer interface. It uses getBuildCount to tell a reused
 * shadow image from a rebuilt one.
 */
#include "theme/Shadows.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using tvui::DropShadow;
using tvui::InnerShadow;
using tvui::ShadowParameters;

// Side of every canvas in logical pixels; the scale argument multiplies only the physical size.
constexpr int canvasSize = 240;
const auto black = juce::Colours::black;

// Clears a canvas of canvasSize * scale physical pixels (480 by 480 at scale 2) and adds a scale
// transform, so draw works in logical coordinates while the pixels are physical.
juce::Image paint (const std::function<void (juce::Graphics&)>& draw, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (canvasSize * scale), juce::roundToInt (canvasSize * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

juce::Image paintShadow (tvui::ShadowRenderer& shadow, const juce::Path& path, float scale = 1.0f)
{
    return paint ([&] (juce::Graphics& g) { shadow.render (g, path); }, scale);
}

// Only alpha is read, so the geometric checks are indifferent to the shadow's colour.
int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

juce::Path rectangle (juce::Rectangle<float> area)
{
    juce::Path path;
    path.addRectangle (area);
    return path;
}

juce::Path circle (juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    return path;
}

// Alpha-weighted mean of pixel centres, hence the + 0.5; for a fully transparent image sum is zero
// and the result is not a number.
juce::Point<float> alphaCentroid (const juce::Image& image)
{
    double sum = 0, sumX = 0, sumY = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = alphaAt (image, x, y);
            sum += a;
            sumX += a * (x + 0.5);
            sumY += a * (y + 0.5);
        }

    return { (float) (sumX / sum), (float) (sumY / sum) };
}

int maxAlpha (const juce::Image& image)
{
    int result = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = std::max (result, alphaAt (image, x, y));

    return result;
}

// Walks a's size and reads b at the same coordinates, so b must be at least as large as a.
int maxDifference (const juce::Image& a, const juce::Image& b)
{
    int result = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            result = std::max (result, std::abs (alphaAt (a, x, y) - alphaAt (b, x, y)));

    return result;
}

/** Where the row y drops below half opacity, going right from x. */
int halfLevelRightOf (const juce::Image& image, int x, int y)
{
    // Returns the first pixel below 128 or, if the row never drops, the image width.
    while (x < image.getWidth() && alphaAt (image, x, y) >= 128)
        ++x;

    return x;
}

/** The outermost half-opaque pixels through the given centre, as (left, top, right, bottom), edges exclusive. */
juce::Rectangle<int> halfLevelBox (const juce::Image& image, juce::Point<int> centre)
{
    // Grows outwards from the centre while the next pixel is at least half opaque. A silhouette
    // covering 55..154 therefore gives (55, 55, 100, 100), since right and bottom end one past the
    // last pixel.
    int left = centre.x, right = centre.x, top = centre.y, bottom = centre.y;

    while (left > 0 && alphaAt (image, left - 1, centre.y) >= 128) --left;
    while (right < image.getWidth() && alphaAt (image, right, centre.y) >= 128) ++right;
    while (top > 0 && alphaAt (image, centre.x, top - 1) >= 128) --top;
    while (bottom < image.getHeight() && alphaAt (image, centre.x, bottom) >= 128) ++bottom;

    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

//==============================================================================
TEST (DropShadow, IsCentredUnderTheOffsetShape)
{
    // The third case has radius 0, so the centroid must also hold for an unblurred silhouette.
    const struct
    {
        juce::Rectangle<float> shape;
        int radius;
        juce::Point<int> offset;
    } cases[] = {
        { { 80, 80, 40, 40 }, 12, { 10, 6 } },
        { { 100, 90, 10, 10 }, 20, { -7, 12 } }, // a small shape under a wide blur
        { { 70, 90, 60, 30 }, 0, { 3, -4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.radius);
        DropShadow shadow ({ black, c.radius, c.offset, 0 });
        const auto image = paintShadow (shadow, rectangle (c.shape));
        // For the first case this is (100, 100) + (10, 6) = (110, 106).
        const auto expectedCentre = c.shape.getCentre() + c.offset.toFloat();

        EXPECT_NEAR (alphaCentroid (image).x, expectedCentre.x, 0.5f);
        EXPECT_NEAR (alphaCentroid (image).y, expectedCentre.y, 0.5f);
        // One step below the peak is allowed for rounding in the blur.
        EXPECT_GE (alphaAt (image, (int) expectedCentre.x, (int) expectedCentre.y), maxAlpha (image) - 1) << "darkest at the centre";
    }
}

TEST (DropShadow, FallsOffOverTheRadius)
{
    // Tall enough that the top and bottom edges do not reach the measured row.
    const juce::Rectangle<float> shape { 20, 40, 120, 160 };
    // The right edge is at x 140, and the measured row is 120.
    const auto edge = (int) shape.getRight();
    const auto row = (int) shape.getCentreY();
    // Both running values start beyond anything the first radius can produce, so the first round
    // of each comparison passes: 256 is above any alpha.
    int previousFadeEnd = edge;
    int previousPeakOfSmallShape = 256;

    for (const int radius : { 4, 8, 16, 24 })
    {
        SCOPED_TRACE (radius);
        DropShadow shadow ({ black, radius, {}, 0 });
        const auto image = paintShadow (shadow, rectangle (shape));

        // At radius 4 this samples x = 140 - 6 - 1 = 133.
        EXPECT_GE (alphaAt (image, edge - (3 * radius) / 2 - 1, row), 254) << "full strength three deviations inside";
        EXPECT_NEAR (alphaAt (image, edge, row), 128, 40) << "half strength at the shape's edge";

        int fadeEnd = edge;

        // Along the row the shadow must never rise going outwards. fadeEnd ends one past the last
        // pixel still at 13 or more.
        for (int x = edge; x < canvasSize - 1; ++x)
        {
            EXPECT_LE (alphaAt (image, x + 1, row), alphaAt (image, x, row) + 1) << x; // + 1 for rounding

            if (alphaAt (image, x, row) >= 13) // 5 %
                fadeEnd = x + 1;
        }

        EXPECT_GT (fadeEnd, previousFadeEnd) << "a wider radius fades out further";
        // The fade width is about 0.8 radius; at radius 16 that is 12.8 with a tolerance of 5.
        EXPECT_NEAR (fadeEnd - edge, 0.8 * radius, 0.25 * radius + 1.0);
        previousFadeEnd = fadeEnd;

        // A shape smaller than the blur spreads thinner the wider the radius.
        DropShadow spotShadow ({ black, radius, {}, 0 });
        // A 10 by 10 square centred on (120, 120), far smaller than the widest blur.
        const auto peak = maxAlpha (paintShadow (spotShadow, rectangle ({ 115, 115, 10, 10 })));
        EXPECT_LT (peak, previousPeakOfSmallShape);
        previousPeakOfSmallShape = peak;
    }
}

TEST (DropShadow, WithoutRadiusIsTheHardSilhouette)
{
    DropShadow shadow ({ black, 0, { 5, 5 }, 0 });
    const auto image = paintShadow (shadow, rectangle ({ 50, 50, 100, 100 }));

    // The 100 by 100 square moved by (5, 5) covers 55..154. Pixel 56 lies fully inside it and
    // pixel 54 fully outside.
    EXPECT_EQ (halfLevelBox (image, { 100, 100 }), juce::Rectangle<int> (55, 55, 100, 100));
    EXPECT_EQ (alphaAt (image, 56, 100), 255);
    EXPECT_EQ (alphaAt (image, 54, 100), 0);
}

TEST (DropShadow, SpreadGrowsOrShrinksTheSilhouette)
{
    const juce::Rectangle<int> shape { 70, 80, 100, 60 };
    const juce::Point<int> offset { 4, -3 };

    for (const int radius : { 0, 8 })
        for (const int spread : { 0, 6, -6, 12 })
        {
            SCOPED_TRACE (juce::String (radius) + " / " + juce::String (spread));
            DropShadow shadow ({ black, radius, offset, spread });
            const auto image = paintShadow (shadow, rectangle (shape.toFloat()));
            // With spread 6, the shape moved to (74, 77, 100, 60) grows to (68, 71, 112, 72); a
            // negative spread shrinks it the same way. Each edge may differ by one pixel.
            const auto expected = (shape + offset).expanded (spread);
            const auto found = halfLevelBox (image, expected.getCentre());

            EXPECT_NEAR (found.getX(), expected.getX(), 1);
            EXPECT_NEAR (found.getY(), expected.getY(), 1);
            EXPECT_NEAR (found.getRight(), expected.getRight(), 1);
            EXPECT_NEAR (found.getBottom(), expected.getBottom(), 1);
        }
}

TEST (DropShadow, DrawsInItsColourAndNothingForEmptyInput)
{
    DropShadow shadow ({ juce::Colour (0x80ff0000), 4, {}, 0 });
    const auto image = paintShadow (shadow, rectangle ({ 80, 80, 80, 80 }));
    // (120, 120) lies 40 pixels inside a shadow blurred by 4, so it takes the colour's own alpha;
    // red allows a little rounding.
    const auto inside = image.getPixelAt (120, 120);
    EXPECT_EQ (inside.getAlpha(), 0x80);
    EXPECT_GE (inside.getRed(), 0xfc);
    EXPECT_EQ (inside.getGreen() + inside.getBlue(), 0);

    DropShadow invisible ({ juce::Colours::transparentBlack, 4, {}, 0 });
    EXPECT_EQ (maxAlpha (paintShadow (invisible, rectangle ({ 80, 80, 80, 80 }))), 0);

    // Reused below for a path whose bounds are too large to render.
    DropShadow shadowOfNothing ({ black, 4, { 2, 2 }, 3 });
    EXPECT_EQ (maxAlpha (paintShadow (shadowOfNothing, juce::Path())), 0);

    // A path far larger than any window is refused rather than allocated.
    EXPECT_EQ (maxAlpha (paintShadow (shadowOfNothing, rectangle ({ -5.0e5f, 0, 1.0e6f, 100 }))), 0);
}

//==============================================================================
TEST (InnerShadow, PaintsOnlyInsideThePath)
{
    const juce::Point<float> centre { 120, 120 };
    constexpr float radius = 60;
    // The offset moves the outside down by 10, so the shadow gathers along the top rim.
    InnerShadow shadow ({ { black, 12, { 0, 10 }, 0 } });
    const auto image = paintShadow (shadow, circle (centre, radius));

    for (int y = 0; y < canvasSize; ++y)
        for (int x = 0; x < canvasSize; ++x)
        {
            // Pixels more than one pixel beyond the circle must stay empty; the extra pixel covers
            // the anti-aliased edge.
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) > radius + 1.0f)
            {
                ASSERT_EQ (alphaAt (image, x, y), 0) << x << ", " << y;
            }
        }

    // The circle spans y 60..180; 62 lies 2 pixels inside the top and 177 lies 3 pixels inside the
    // bottom.
    const auto nearTop = alphaAt (image, 120, 62);
    const auto nearBottom = alphaAt (image, 120, 177);
    EXPECT_GT (nearTop, 200) << "the surroundings, moved down, cover the top rim";
    EXPECT_LT (nearBottom, nearTop / 4);
    // The centre is 60 pixels from the rim, far beyond a radius of 12.
    EXPECT_LT (alphaAt (image, 120, 120), 3);
}

TEST (InnerShadow, SeveralShadowsPaintTogether)
{
    // A glow from all four edges, as the meter's segments use it.
    InnerShadow shadow ({ { black, 4, { 2, 0 }, 0 }, { black, 4, { 0, -2 }, 0 },
                          { black, 4, { -2, 0 }, 0 }, { black, 4, { 0, 2 }, 0 } });
    const auto image = paintShadow (shadow, rectangle ({ 100, 100, 40, 40 }));

    // The square covers 100..140, so each sample is 1 to 2 pixels inside the left, right, top and
    // bottom edges.
    const int rims[] = { alphaAt (image, 101, 120), alphaAt (image, 138, 120), alphaAt (image, 120, 101), alphaAt (image, 120, 138) };

    for (const auto rim : rims)
    {
        EXPECT_GT (rim, 100);
        EXPECT_NEAR (rim, rims[0], 8);
    }

    // The centre is 20 pixels from every edge, and 99 lies outside the path.
    EXPECT_EQ (alphaAt (image, 120, 120), 0);
    EXPECT_EQ (alphaAt (image, 99, 120), 0);
}

TEST (InnerShadow, SpreadWidensTheRim)
{
    for (const int spread : { 0, 5, 10 })
    {
        // With radius 0 the rim is a hard band exactly spread pixels wide; with spread 0 the pixel
        // at the left edge 60 is already below half.
        InnerShadow shadow ({ { black, 0, {}, spread } });
        const auto image = paintShadow (shadow, rectangle ({ 60, 60, 120, 120 }));
        EXPECT_EQ (halfLevelRightOf (image, 60, 120), 60 + spread) << spread;
    }
}

//==============================================================================
class ShadowCache : public testing::TestWithParam<bool>
{
protected:
    bool isInner() const { return GetParam(); }

    // The cast gives both branches of the conditional the same type.
    tvui::ShadowRenderer& shadow() { return isInner() ? static_cast<tvui::ShadowRenderer&> (inner) : drop; }

    void setParameters (const ShadowParameters& newParameters)
    {
        // The inner shadow takes a list of parameter sets, so a single set is wrapped in braces.
        if (isInner())
            inner.setParameters ({ newParameters });
        else
            drop.setParameters (newParameters);
    }

    /** A shadow that never painted before, with the same parameters. */
    juce::Image paintFresh (const juce::Path& path) const
    {
        // Built on each call, so their caches are empty; they give the baseline a cached shadow is
        // compared with.
        DropShadow freshDrop (parameters);
        InnerShadow freshInner ({ parameters });
        return isInner() ? paintShadow (freshInner, path) : paintShadow (freshDrop, path);
    }

    // Members initialise in declaration order, and drop and inner copy parameters, so parameters
    // must stay declared before them.
    const ShadowParameters parameters { black, 10, { 3, 6 }, 2 };
    const juce::Path shape = circle ({ 100, 100 }, 40);
    DropShadow drop { parameters };
    InnerShadow inner { { parameters } };
};

TEST_P (ShadowCache, IsReusedAcrossPaintsAndMoves)
{
    // The second identical paint must reuse the first build.
    paintShadow (shadow(), shape);
    paintShadow (shadow(), shape);
    EXPECT_EQ (shadow().getBuildCount(), 1);

    // The second move is fractional, so the cached image must be resampled rather than shifted by
    // whole pixels.
    for (const auto move : { juce::Point<float> (13, 7), juce::Point<float> (-20.3f, 5.6f) })
    {
        SCOPED_TRACE (move.toString());
        juce::Path movedShape (shape);
        movedShape.applyTransform (juce::AffineTransform::translation (move));

        const auto cached = paintShadow (shadow(), movedShape);
        EXPECT_EQ (shadow().getBuildCount(), 1);

        // Only resampling separates the moved shadow from one built afresh.
        EXPECT_LE (maxDifference (cached, paintFresh (movedShape)), 6);
    }

    // Moved by the graphics context instead of the path, as the knob's dot is.
    paint ([&] (juce::Graphics& g)
           {
               // Only the context is translated; the path stays the same.
               g.addTransform (juce::AffineTransform::translation (31, -12));
               shadow().render (g, shape);
           });
    EXPECT_EQ (shadow().getBuildCount(), 1);
}

TEST_P (ShadowCache, IsRebuiltWhenAParameterChanges)
{
    paintShadow (shadow(), shape);

    const std::function<void (ShadowParameters&)> changes[] = {
        [] (auto& p) { p.colour = juce::Colours::red; },
        [] (auto& p) { p.radius += 1; },
        [] (auto& p) { p.offset.x += 1; },
        [] (auto& p) { p.offset.y -= 1; },
        [] (auto& p) { p.spread += 1; },
    };

    // Changes accumulate on current. The build count rises by one for each change and not when the
    // same values are set again.
    auto current = parameters;
    int expectedBuilds = 1;

    for (const auto& change : changes)
    {
        change (current);
        setParameters (current);
        paintShadow (shadow(), shape);
        EXPECT_EQ (shadow().getBuildCount(), ++expectedBuilds);

        setParameters (current); // equal again: the cache stays
        paintShadow (shadow(), shape);
        EXPECT_EQ (shadow().getBuildCount(), expectedBuilds);
    }
}

TEST_P (ShadowCache, IsRebuiltForANewShapeOrScale)
{
    // Scale 2 builds a second shadow, and a repeat at scale 2 reuses it. Going back to scale 1
    // builds a third, so only the latest build is kept. Radius 41 instead of 40 makes a fourth.
    paintShadow (shadow(), shape);

    paintShadow (shadow(), shape, 2.0f);
    paintShadow (shadow(), shape, 2.0f);
    EXPECT_EQ (shadow().getBuildCount(), 2);

    paintShadow (shadow(), shape);
    EXPECT_EQ (shadow().getBuildCount(), 3);

    paintShadow (shadow(), circle ({ 100, 100 }, 41));
    EXPECT_EQ (shadow().getBuildCount(), 4);
}

// The name generator labels the two instantiations Drop and Inner.
INSTANTIATE_TEST_SUITE_P (DropAndInner, ShadowCache, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& test) { return test.param ? "Inner" : "Drop"; });

TEST (ShadowScale, IsRenderedAtThePhysicalResolution)
{
    // A hard silhouette stays sharp at twice the scale: built for physical
    // pixels, not enlarged from a logical-pixel image.
    DropShadow shadow ({ black, 0, { 4, 0 }, 0 });
    // Logically the silhouette covers 54..153, which is 108..307 in physical pixels.
    const auto image = paintShadow (shadow, rectangle ({ 50, 50, 100, 100 }), 2.0f);
    // The box is taken from the physical centre (200, 200). Pixel 306 lies inside the silhouette
    // and pixel 309 outside.
    EXPECT_EQ (halfLevelBox (image, { 200, 200 }), juce::Rectangle<int> (108, 100, 200, 200));
    EXPECT_EQ (alphaAt (image, 306, 200), 255);
    EXPECT_EQ (alphaAt (image, 309, 200), 0);

    // A blurred edge scales with the picture.
    DropShadow blurred ({ black, 12, {}, 0 });
    const auto atOne = paintShadow (blurred, rectangle ({ 50, 50, 100, 100 }));
    const auto atTwo = paintShadow (blurred, rectangle ({ 50, 50, 100, 100 }), 2.0f);

    // Logical x and row 100 at scale 1 correspond to 2x and row 200 at scale 2; the samples
    // straddle the right edge at 150.
    for (const int x : { 146, 150, 154, 158 })
        EXPECT_NEAR (alphaAt (atTwo, 2 * x, 200), alphaAt (atOne, x, 100), 12) << x;
}
} // namespace
