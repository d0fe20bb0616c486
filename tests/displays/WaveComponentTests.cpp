/*
 * Covers the wave figure from its data to its pixels. averageColour folds colour stops into one
 * colour with an opacity factor and a hue shift in degrees; getFigureOutlines and makeFigureLayers
 * supply the closed Bézier rings and their layer settings, checked for shape, reach and exact
 * design values. The WaveComponent tests set wave.layers, place the figure with setSize and
 * setCentreAndRadius, and read back painted pixels, getFigureArea and the regions repaintFigure
 * requests, caught by a RepaintRecorder. setHiddenArea keeps a rectangle out of both painting and
 * repaints, and setBackdrop switches painting to blending the figure over a supplied picture.
 */
#include "support/ControlsTestSupport.h"
#include "support/DisplayTestSupport.h"
#include "common/RepaintRecorder.h"
#include "displays/WaveComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
//==============================================================================
TEST (WaveComponent, AveragesStopsIntoOneColour)
{
    // Each channel is the mean of the two stops: red (0xcc + 0x40) / 2 = 0x86, green (0xe0 + 0x54)
    // / 2 = 0x9a, blue (0xff + 0xed) / 2 = 0xf6; the alphas 0x80 and 0xcc average to 166.
    const auto average = WaveComponent::averageColour ({ juce::Colour (0x80cce0ff), juce::Colour (0xcc4054ed) }, 0.2f, 0.0f);
    EXPECT_EQ (average.getRed(), 0x86);
    EXPECT_EQ (average.getGreen(), 0x9a);
    EXPECT_EQ (average.getBlue(), 0xf6);
    EXPECT_EQ (average.getAlpha(), 33) << "166 of 255 times 0.2";

    // The third argument turns hue in degrees: +120 takes pure red to pure green, -120 to pure
    // blue.
    EXPECT_EQ (WaveComponent::averageColour ({ juce::Colours::red }, 1.0f, 120.0f), juce::Colour (0xff00ff00));
    EXPECT_EQ (WaveComponent::averageColour ({ juce::Colours::red }, 1.0f, -120.0f), juce::Colour (0xff0000ff));
    // No stops give a fully transparent colour.
    EXPECT_EQ (WaveComponent::averageColour ({}, 1.0f, 0.0f).getAlpha(), 0);
}

TEST (WaveComponent, AFullTurnOfHueKeepsEveryColourOfTheFigure)
{
    // A 360-degree turn may come back one level off per channel through rounding, but alpha must
    // be exact since a hue shift leaves it alone.
    for (const auto& layer : makeFigureLayers())
        for (const auto* stops : { &layer.fillStops, &layer.strokeStops })
        {
            const auto unshifted = WaveComponent::averageColour (*stops, 1.0f, 0.0f);
            const auto turned = WaveComponent::averageColour (*stops, 1.0f, 360.0f);
            EXPECT_NEAR (turned.getRed(), unshifted.getRed(), 1);
            EXPECT_NEAR (turned.getGreen(), unshifted.getGreen(), 1);
            EXPECT_NEAR (turned.getBlue(), unshifted.getBlue(), 1);
            EXPECT_EQ (turned.getAlpha(), unshifted.getAlpha());
            EXPECT_NE (WaveComponent::averageColour (*stops, 1.0f, 32.0f), unshifted) << "a real shift changes the colour";
        }
}

//==============================================================================
juce::Point<float> bezier (juce::Point<float> p0, const CubicSegment& s, float t)
{
    // Cubic Bézier in Bernstein form with p0 as its start and the segment's controls and end; t
    // runs from 0 to 1.
    const auto u = 1.0f - t;
    return p0 * (u * u * u) + s.control1 * (3.0f * u * u * t) + s.control2 * (3.0f * u * t * t) + s.end * (t * t * t);
}

float angleDifference (float a, float b)
{
    // std::remainder wraps the difference into [-pi, pi], so a step across the atan2 seam at pi
    // counts as a small angle.
    return std::remainder (a - b, juce::MathConstants<float>::twoPi);
}

// The z component of the 2-D cross product; zero when a and b are parallel.
float cross (juce::Point<float> a, juce::Point<float> b) { return a.x * b.y - a.y * b.x; }

/** What the design promises for each layer, and the largest size and morph the
    editor's animation gives it (the largest radius and pulse at full mix; the
    largest morph a cut can drive, times the deepest morph scale). */
struct LayerLimits
{
    size_t segments;
    float minRadius, maxRadius;
    float largestSize; // times the component radius
    float largestMorph;
};

const LayerLimits layerLimits[] = {
    { 20, 0.85f, 1.10f, 1.14f * 1.08f, 1.46f * 1.21f },
    { 26, 0.84f, 1.14f, 1.16f * 1.08f, 0.65f * 1.21f },
    { 26, 0.82f, 1.16f, 1.18f * 1.08f, 0.95f * 1.21f },
};

TEST (WaveOutlines, AreClosedSmoothIrregularRingsWithinTheirBounds)
{
    const auto& outlines = getFigureOutlines();
    ASSERT_EQ (outlines.size(), 3u);

    for (size_t layer = 0; layer < outlines.size(); ++layer)
    {
        SCOPED_TRACE ("layer " + std::to_string (layer));
        const auto& outline = outlines[layer];
        const auto& limits = layerLimits[layer];
        const auto& segments = outline.segments;
        ASSERT_EQ (segments.size(), limits.segments);
        EXPECT_EQ (segments.back().end, outline.start) << "closed";

        auto previousEnd = outline.start;
        auto turned = 0.0f;
        auto smallestEnd = 2.0f, largestEnd = 0.0f;

        for (size_t i = 0; i < segments.size(); ++i)
        {
            const auto& segment = segments[i];
            const auto& next = segments[(i + 1) % segments.size()];

            // Smooth: the controls on either side of the joint lie on one line through it.
            const auto in = segment.end - segment.control2;
            const auto out = next.control1 - segment.end;
            // The cross product over both lengths is the sine of the angle at the joint; near zero
            // with a positive dot product, the handles point the same way, so there is neither a
            // corner nor a cusp.
            EXPECT_NEAR (cross (in, out) / (in.getDistanceFromOrigin() * out.getDistanceFromOrigin()), 0.0f, 1.0e-3f) << "joint " << i;
            EXPECT_GT (in.getDotProduct (out), 0.0f) << "joint " << i;

            const auto r = segment.end.getDistanceFromOrigin();
            EXPECT_GE (r, limits.minRadius) << "end " << i;
            EXPECT_LE (r, limits.maxRadius) << "end " << i;
            smallestEnd = std::min (smallestEnd, r);
            largestEnd = std::max (largestEnd, r);

            for (const auto p : { segment.control1, segment.control2, segment.end })
                EXPECT_GE (p.getDistanceFromOrigin(), 0.5f) << "clear of the centre, segment " << i;

            // Each end must advance more than 0.05 rad counter-clockwise from the one before; with
            // the steps summing to two pi the ring circles the origin exactly once without
            // doubling back.
            const auto step = angleDifference (std::atan2 (segment.end.y, segment.end.x),
                                               std::atan2 (previousEnd.y, previousEnd.x));
            EXPECT_GT (step, 0.05f) << "runs counter-clockwise, segment " << i;
            turned += step;
            previousEnd = segment.end;
        }

        EXPECT_NEAR (turned, juce::MathConstants<float>::twoPi, 1.0e-4f) << "once around the origin";
        EXPECT_GT (largestEnd - smallestEnd, 0.1f) << "irregular, not a circle";
    }
}

TEST (WaveOutlines, LayerTwoTracesLayerOne)
{
    const auto& one = getFigureOutlines()[1];
    const auto& two = getFigureOutlines()[2];

    // i = 0 compares the two starts, then each segment end; indexing two.segments by one's count
    // relies on both having 26 segments, as in layerLimits.
    for (size_t i = 0; i <= one.segments.size(); ++i)
    {
        const auto a = i == 0 ? one.start : one.segments[i - 1].end;
        const auto b = i == 0 ? two.start : two.segments[i - 1].end;
        EXPECT_NEAR (b.getDistanceFromOrigin() / a.getDistanceFromOrigin(), 1.0f, 0.02f) << "end " << i;
        EXPECT_NEAR (angleDifference (std::atan2 (b.y, b.x), std::atan2 (a.y, a.x)), 0.0f, 0.02f) << "end " << i;
    }
}

TEST (WaveOutlines, StayWithinTheirReachAtTheLargestSizeAndMorph)
{
    // The figure keeps clear of the canvas' edges and the controls' far sides.
    constexpr float figureReach = 1.6f; // in component radii
    const auto& outlines = getFigureOutlines();
    // A 2 px stroke halved, over 355: about 0.0028 radii.
    const auto strokeHalfWidth = 0.5f * 2.0f / 355.0f; // in component radii

    for (size_t layer = 0; layer < outlines.size(); ++layer)
    {
        const auto& limits = layerLimits[layer];
        auto previousEnd = outlines[layer].start;
        auto largestReach = 0.0f, smallestMorphedRadius = 2.0f;

        for (const auto& segment : outlines[layer].segments)
        {
            for (int step = 0; step <= 64; ++step)
            {
                const auto r = bezier (previousEnd, segment, (float) step / 64.0f).getDistanceFromOrigin();
                // Morph moves a radius away from 1 by the morph factor, then size scales it: an
                // end at radius 1.10 on layer 0 becomes 1 + 0.10 * 1.7666 = 1.1767, times 1.2312
                // about 1.449, within the 1.6 reach.
                largestReach = std::max (largestReach, limits.largestSize * (1.0f + (r - 1.0f) * limits.largestMorph));
            }

            for (const auto p : { segment.control1, segment.control2, segment.end })
                smallestMorphedRadius = std::min (smallestMorphedRadius, 1.0f + (p.getDistanceFromOrigin() - 1.0f) * limits.largestMorph);

            previousEnd = segment.end;
        }

        EXPECT_LE (largestReach + strokeHalfWidth, figureReach) << "layer " << layer;
        EXPECT_GT (smallestMorphedRadius, 0.2f) << "no point is pushed through the centre, layer " << layer;
    }
}

TEST (WaveOutlines, FigureLayersCarryTheirDesign)
{
    const auto layers = makeFigureLayers();
    ASSERT_EQ (layers.size(), 3u);

    // Exact equality, so any change to the design data, even in the fifth decimal, fails here.
    EXPECT_EQ (layers[0].outlineStart, juce::Point<float> (1.09954f, 0.02987f));
    EXPECT_EQ (layers[1].outline[1].end, juce::Point<float> (0.94679f, 0.58505f));
    EXPECT_EQ (layers[2].outline[0].control2, juce::Point<float> (0.94857f, 0.14129f));
    EXPECT_EQ (layers[2].fillStops[0], juce::Colour (0xff9924f5));
    EXPECT_FLOAT_EQ (layers[0].strokeOpacity, 0.5f);
    EXPECT_FLOAT_EQ (layers[1].rotation, -0.1202f);
    EXPECT_FLOAT_EQ (layers[2].radiusScale, 0.81328f);
}

//==============================================================================
/** One opaque layer on a 400 x 400 wave: white fill, blue stroke 10 px wide. */
struct SingleLayerWave
{
    // On the 400 x 400 component, radiusScale 0.5 gives the circle of radius 100 that the next
    // test samples at morph 0.
    SingleLayerWave()
    {
        WaveLayer layer;
        layer.radiusScale = 0.5f;
        layer.fillStops = { juce::Colours::white };
        layer.strokeStops = { juce::Colours::blue };
        // Scaled by 355 / 200 so the stroke comes out 10 px wide at this size.
        layer.strokeWidth = 10.0f * 355.0f / 200.0f;
        layer.outlineStart = getFigureOutlines()[0].start;
        layer.outline = getFigureOutlines()[0].segments;
        wave.layers = { layer };
        wave.setSize (400, 400);
    }

    WaveComponent wave;
};

TEST (WaveComponent, MorphZeroDrawsEveryOutlineAsACircle)
{
    SingleLayerWave fixture;
    fixture.wave.layers[0].morph = 0.0f;
    // No stroke, so only the fill decides which pixels are covered.
    fixture.wave.layers[0].strokeWidth = 0.0f;
    const auto image = testing_support::paintOffscreen (fixture.wave);

    for (int i = 0; i < 24; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 24.0f;
        // Alpha at distance r from the centre (200, 200) along angle; 95 lies 5 px inside the
        // circle and 104 lies 4 px outside, leaving room for the antialiased edge.
        const auto at = [&] (float r) { return image.getPixelAt (juce::roundToInt (200.0f + r * std::cos (angle)),
                                                                 juce::roundToInt (200.0f + r * std::sin (angle))).getAlpha(); };
        EXPECT_GT (at (95.0f), 240) << "inside the circle of radius 100 at angle " << angle;
        EXPECT_LT (at (104.0f), 16) << "outside it at angle " << angle;
    }

    // Stroke still zero; at angle 0 the designed outline must cover x = 305, past the circle's
    // 100.
    fixture.wave.layers[0].morph = 1.0f;
    const auto designed = testing_support::paintOffscreen (fixture.wave);
    EXPECT_GT (designed.getPixelAt (200 + 105, 200).getAlpha(), 240) << "the designed outline reaches beyond the circle";
}

TEST (WaveComponent, FillOpacityOverrideZeroKeepsOnlyTheStroke)
{
    SingleLayerWave fixture;
    fixture.wave.layers[0].morph = 0.0f;

    auto image = testing_support::paintOffscreen (fixture.wave);
    EXPECT_EQ (image.getPixelAt (200, 200), juce::Colours::white);

    // With zero fill opacity the centre turns fully transparent while the 10 px stroke on the
    // circle at (300, 200) stays blue.
    fixture.wave.layers[0].fillOpacityOverride = 0.0f;
    image = testing_support::paintOffscreen (fixture.wave);
    EXPECT_EQ (image.getPixelAt (200, 200).getAlpha(), 0);

    const auto onStroke = image.getPixelAt (300, 200);
    EXPECT_GT (onStroke.getAlpha(), 200);
    EXPECT_GT (onStroke.getBlue(), 200);
    EXPECT_LT (onStroke.getRed(), 60);
}

TEST (WaveComponent, AFigureReachingOutsideIsDrawnOnlyWhereTheComponentIs)
{
    SingleLayerWave fixture;
    auto& wave = fixture.wave;
    wave.layers[0].morph = 0.0f;
    wave.layers[0].strokeWidth = 0.0f;
    // A centre at x 50 with component radius 200 puts the radius-100 circle from x -50 to 150, so
    // its left part lies outside the component.
    wave.setCentreAndRadius ({ 50.0f, 200.0f }, 200.0f);

    const auto image = testing_support::paintOffscreen (wave);
    EXPECT_EQ (image.getPixelAt (2, 200), juce::Colours::white) << "the visible part of the figure";
    EXPECT_EQ (image.getPixelAt (140, 200), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (160, 200).getAlpha(), 0);
    EXPECT_EQ (wave.getFigureArea().getX(), 0) << "the area ends at the component's edge";
    // The circle's right edge at 150 plus about a pixel for its antialiased edge.
    EXPECT_NEAR (wave.getFigureArea().getRight(), 151, 1);
}

/** Every pixel the figure painted lies within area. */
bool paintedOnlyWithin (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0 && ! area.contains (x, y))
                return false;

    return true;
}

TEST (WaveComponent, ARepaintCoversWhereTheFigureWasAndIsAndNothingElse)
{
    // The editor's figure at its largest size and morph.
    WaveComponent wave;
    // Radius scale 1.18, scale 1.08 and morph scale 1.21 are the largest factors in layerLimits.
    wave.layers = makeFigureLayers();
    wave.setSize (800, 572);
    wave.setCentreAndRadius ({ 400.0f, 296.0f }, 182.6f);
    for (auto& layer : wave.layers)
    {
        layer.radiusScale = 1.18f;
        layer.scale = 1.08f;
        layer.morph = 1.67f;
    }
    wave.morphScale = 1.21f;
    wave.setVisible (true);
    // The recorder, installed as the cached component image, records the count and region of
    // repaint requests; setCachedComponentImage hands it to the component, which deletes it. Count
    // and area are reset so requests made while installing it are ignored.
    auto* recorder = new RepaintRecorder (wave);
    wave.setCachedComponentImage (recorder);
    recorder->count = 0;
    recorder->area.clear();

    const auto before = testing_support::paintOffscreen (wave);
    const auto shown = wave.getFigureArea();
    EXPECT_TRUE (paintedOnlyWithin (before, shown));
    EXPECT_LT (shown.getWidth(), 600) << "well inside the component";

    // A turn and a shrink: the repaint holds the old and the new place.
    for (auto& layer : wave.layers)
    {
        layer.rotation += 0.5f;
        layer.scale = 0.8f;
    }
    wave.repaintFigure();
    const auto after = testing_support::paintOffscreen (wave);
    ASSERT_EQ (recorder->count, 1);
    // One request whose region is exactly the old area joined with the new, so the larger figure's
    // old pixels are repainted too.
    EXPECT_EQ (recorder->area.getBounds(), shown.getUnion (wave.getFigureArea()));
    EXPECT_TRUE (paintedOnlyWithin (after, wave.getFigureArea()));

    // The next repaint needs only the smaller figure's place.
    recorder->area.clear();
    // Taken after the shrink, so this repaint's region joins the small old area with the small new
    // one, over 50 px narrower than the first.
    const auto smaller = wave.getFigureArea();
    wave.layers[0].rotation += 0.1f;
    wave.repaintFigure();
    EXPECT_EQ (recorder->area.getBounds(), smaller.getUnion (wave.getFigureArea()));
    EXPECT_LT (recorder->area.getBounds().getWidth(), shown.getWidth() - 50);

    // A hidden area (the knob's body in front) is neither painted nor repainted.
    const juce::Rectangle<int> hidden (300, 200, 200, 190);
    wave.setHiddenArea (hidden);
    recorder->area.clear();
    wave.layers[0].rotation += 0.1f;
    wave.repaintFigure();
    // The recorded region avoids the hidden rectangle yet still holds the figure's part in the
    // band directly above it, y 0 to 200.
    EXPECT_FALSE (recorder->area.intersects (hidden));
    EXPECT_TRUE (recorder->area.containsRectangle (wave.getFigureArea().getIntersection (hidden.withY (0).withHeight (200))));

    const auto withHiddenArea = testing_support::paintOffscreen (wave);
    EXPECT_TRUE (testing_support::isBlank (withHiddenArea.getClippedImage (hidden)));
    EXPECT_GT (withHiddenArea.getPixelAt (400, 150).getAlpha(), 0) << "and the figure around it is drawn";
}

/** An opaque picture whose pixels all differ from their neighbours. */
juce::Image noisyBackdrop (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Random random (3);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256)));

    return image;
}

TEST (WaveComponent, OverABackdropPaintsThePictureWithTheFigureDrawnOverIt)
{
    // The editor's figure, turned and morphed, partly hidden, repainted in part.
    const auto makeWave = [] (bool withStrokes)
    {
        auto wave = std::make_unique<WaveComponent>();
        wave->layers = makeFigureLayers();
        wave->setSize (300, 220);
        wave->setCentreAndRadius ({ 150.0f, 115.0f }, 80.0f);
        for (auto& layer : wave->layers)
        {
            layer.rotation += 0.3f;
            layer.morph = 1.4f;

            if (! withStrokes)
                layer.strokeWidth = 0.0f;
        }
        wave->setHiddenArea ({ 120, 90, 60, 50 });
        return wave;
    };

    const juce::Rectangle<int> repainted (20, 10, 230, 190);

    for (const auto& [scale, withStrokes] : { std::pair { 1.0f, false }, { 2.0f, false }, { 1.0f, true }, { 2.0f, true }, { 1.5f, true } })
    {
        SCOPED_TRACE (testing::Message() << "scale " << scale << (withStrokes ? ", with strokes" : ", fills only"));
        // Scales 1 and 2 count as whole, 1.5 does not; that choice decides which backdrop callback
        // runs.
        const auto wholeScale = juce::approximatelyEqual (scale, std::round (scale));
        const auto picture = noisyBackdrop (juce::roundToInt (300.0f * scale), juce::roundToInt (220.0f * scale));
        const auto paintWithin = [&] (WaveComponent& wave, const std::function<void (juce::Graphics&)>& beneath)
        {
            // Transparent ARGB at physical size, drawn through the scale and clipped to repainted
            // in logical coordinates, as a partial repaint would be.
            juce::Image image (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (repainted);
            beneath (g);
            wave.paintEntireComponent (g, false);
            return image;
        };

        // The reference: the picture drawn first, then the figure over it.
        auto figureOnly = makeWave (withStrokes);
        auto expected = paintWithin (*figureOnly, [&] (juce::Graphics& g)
        {
            const juce::Graphics::ScopedSaveState state (g);

            // At whole scales the painted result leaves the hidden area empty, so the reference
            // does too; at 1.5 the backdrop callback paints it like any other pixel.
            if (wholeScale)
                g.excludeClipRegion ({ 120, 90, 60, 50 }); // left to the knob in front

            // The picture has physical size, so it is scaled back to the component's 300 x 220
            // logical size.
            g.drawImageTransformed (picture, juce::AffineTransform::scale (300.0f / (float) picture.getWidth(),
                                                                           220.0f / (float) picture.getHeight()));
        });

        // At a whole-number scale the figure is blended into the picture;
        // between whole pixels the backdrop paints itself.
        auto overBackdrop = makeWave (withStrokes);
        int pictureRequests = 0, paints = 0;
        // The first callback returns the picture for an integer physical scale, the second paints
        // the backdrop with a Graphics; each counts its calls.
        overBackdrop->setBackdrop ({ [&] (int physicalScale) -> const juce::Image&
                                     {
                                         EXPECT_EQ ((float) physicalScale, scale);
                                         ++pictureRequests;
                                         return picture;
                                     },
                                     [&] (juce::Graphics& g)
                                     {
                                         ++paints;
                                         g.drawImageTransformed (picture, juce::AffineTransform::scale (300.0f / (float) picture.getWidth(),
                                                                                                        220.0f / (float) picture.getHeight()));
                                     } });
        EXPECT_TRUE (overBackdrop->isOpaque());

        const auto painted = paintWithin (*overBackdrop, [] (juce::Graphics&) {});
        // Exactly one callback runs per paint: the picture request at whole scales, the backdrop
        // paint otherwise.
        EXPECT_EQ (pictureRequests, wholeScale ? 1 : 0);
        EXPECT_EQ (paints, wholeScale ? 0 : 1);
        // The fills exactly as JUCE fills them; the strokes, drawn pixel by
        // pixel, within a few levels of JUCE's strokes.
        if (wholeScale && withStrokes)
            EXPECT_LE (testing_support::largestDifference (painted, expected), 16);
        else
            EXPECT_TRUE (testing_support::samePixels (painted, expected));
        // The backdrop changes only how the figure is drawn, not where it is reported to be.
        EXPECT_EQ (overBackdrop->getFigureArea(), figureOnly->getFigureArea());
    }
}

TEST (WaveComponent, OverABackdropAClipOutsideItPaintsNothingAndStillKnowsWhereTheFigureIs)
{
    WaveComponent wave;
    wave.layers = makeFigureLayers();
    wave.setSize (300, 220);
    wave.setCentreAndRadius ({ 150.0f, 115.0f }, 80.0f);
    const auto picture = noisyBackdrop (300, 220);
    // The picture callback ignores the scale it is asked for; the picture already has the
    // component's size.
    wave.setBackdrop ({ [&] (int) -> const juce::Image& { return picture; },
                        [&] (juce::Graphics& g) { g.drawImageAt (picture, 0, 0); } });

    juce::Image image (juce::Image::ARGB, 300, 220, true);
    {
        juce::Graphics g (image);
        // A clip entirely beyond the 300 px width, so paint has no pixel to draw.
        g.reduceClipRegion ({ 400, 0, 10, 10 });
        wave.paint (g);
    }

    EXPECT_TRUE (testing_support::isBlank (image));

    // The next repaint still covers where the figure is.
    auto* recorder = new RepaintRecorder (wave);
    wave.setCachedComponentImage (recorder);
    wave.setVisible (true);
    recorder->area.clear();
    // The figure area must be known although paint drew nothing, so the repaint holds the whole
    // figure.
    wave.repaintFigure();
    EXPECT_TRUE (recorder->area.containsRectangle (wave.getFigureArea()));
}
} // namespace
