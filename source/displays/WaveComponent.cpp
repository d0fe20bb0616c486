/*
 * Builds the figure's layers and paints them. Each layer's cubic outline is morphed, rotated and
 * placed by buildPath, then flattened by getFlatOutline, which also records the pixels the layer
 * covers and keeps both until anything they depend on changes. getFigureArea and repaintFigure use
 * those areas to repaint only what moved. paint takes one of two routes: at a whole-number scale,
 * with an RGB backdrop picture the component's size, blendFigure blends the fills, strokes and
 * front picture into a scratch copy and draws it once; otherwise drawFigure draws through Graphics
 * over the painted backdrop. paint records its physical scale, which later repaint requests
 * measure with.
 */
#include "displays/WaveComponent.h"

#include "displays/ThinStroke.h"

#include <cstring>

namespace
{
// The radius at which a layer's strokeWidth holds as given; strokeThickness scales linearly, so at
// a radius of 177.5 a width of 2 becomes 1 pixel.
constexpr float strokeReferenceRadius = 355.0f;
constexpr float jointAllowance = 0.25f; // pixels a mitered joint may reach past half the stroke

// Clamps to [0, 1] and rounds to a byte channel, e.g. 0.2 gives 51.
int toChannel (float fraction) noexcept
{
    if (fraction <= 0.0f)
        return 0;

    if (fraction >= 1.0f)
        return 255;

    return juce::roundToInt (fraction * 255.0f);
}
} // namespace

// Pairs each design with the outline at the same index, so getFigureOutlines must hold at least as
// many outlines as there are designs.
std::vector<WaveLayer> makeFigureLayers()
{
    // Colours are packed ARGB values as juce::Colour (uint32) reads them; every layer gets a fill
    // opacity of 0.2 and a stroke width of 2.
    struct Design
    {
        float radiusScale;
        juce::uint32 fill[2];
        juce::uint32 stroke[2];
        float strokeOpacity;
        float rotation;
    };

    static constexpr Design designs[] = {
        { 0.92427f, { 0x80cce0ff, 0xcc4054ed }, { 0xffadd5fe, 0xff97a1da }, 0.5f, 0.0868f },
        { 0.91693f, { 0xcc87b2ff, 0x80ccebff }, { 0xffa124f5, 0xff949ed8 }, 0.2f, -0.1202f },
        { 0.81328f, { 0xff9924f5, 0xff8085de }, { 0xff8f24f5, 0xff94a7d8 }, 0.2f, 0.8159f },
    };

    const auto& outlines = getFigureOutlines();
    std::vector<WaveLayer> result;

    for (size_t i = 0; i < std::size (designs); ++i)
    {
        const auto& design = designs[i];
        WaveLayer layer;
        layer.radiusScale = design.radiusScale;
        layer.fillStops = { juce::Colour (design.fill[0]), juce::Colour (design.fill[1]) };
        layer.fillOpacity = 0.2f;
        layer.strokeStops = { juce::Colour (design.stroke[0]), juce::Colour (design.stroke[1]) };
        layer.strokeOpacity = design.strokeOpacity;
        layer.strokeWidth = 2.0f;
        layer.rotation = design.rotation;
        layer.outlineStart = outlines[i].start;
        layer.outline = outlines[i].segments;
        result.push_back (std::move (layer));
    }

    return result;
}

//==============================================================================
WaveComponent::WaveComponent() = default;

void WaveComponent::setCentreAndRadius (juce::Point<float> newCentre, float newRadius)
{
    centre = newCentre;
    radius = newRadius;
    // Locking keeps later resized calls from overwriting this centre and radius.
    layoutLocked = true;
}

void WaveComponent::resized()
{
    if (layoutLocked)
        return;

    // A 400 by 300 component gives centre (200, 150) and radius 150.
    centre = { (float) getWidth() / 2.0f, (float) getHeight() / 2.0f };
    radius = (float) juce::jmin (getWidth(), getHeight()) / 2.0f;
}

juce::Colour WaveComponent::averageColour (const std::vector<juce::Colour>& stops, float opacity, float hueShiftDegrees)
{
    if (stops.empty())
        return juce::Colours::transparentBlack;

    const auto hueTurns = hueShiftDegrees / 360.0f;
    const auto shiftHue = std::abs (hueTurns) > 0.001f;
    float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;

    for (auto stop : stops)
    {
        if (shiftHue)
        {
            float hue, saturation, brightness;
            stop.getHSB (hue, saturation, brightness);
            const auto shifted = hue + hueTurns;
            // Wraps the hue into [0, 1): 0.9 shifted by 0.25 turns gives 1.15, which becomes 0.15.
            // Negative shifts wrap the same way.
            stop = juce::Colour (shifted - std::floor (shifted), saturation, brightness, stop.getAlpha());
        }

        a += stop.getFloatAlpha();
        r += stop.getFloatRed();
        g += stop.getFloatGreen();
        b += stop.getFloatBlue();
    }

    const auto count = (float) stops.size();
    const auto alpha = juce::jlimit (0, 255, juce::roundToInt ((float) toChannel (a / count) * opacity));

    return juce::Colour ((juce::uint8) toChannel (r / count), (juce::uint8) toChannel (g / count),
                         (juce::uint8) toChannel (b / count), (juce::uint8) alpha);
}

float WaveComponent::strokeThickness (const WaveLayer& layer) const noexcept
{
    return layer.strokeWidth * radius / strokeReferenceRadius;
}

void WaveComponent::buildPath (const WaveLayer& layer)
{
    // Combines the layer's radius scale, the component's radius and the animated scale into one
    // factor applied after rotation.
    const auto size = layer.radiusScale * radius * layer.scale;
    const auto m = layer.morph * morphScale;
    const auto sinTheta = std::sin (layer.rotation);
    const auto cosTheta = std::cos (layer.rotation);

    // Moves a unit point radially to distance 1 + (r - 1) m, then rotates and places it.
    const auto map = [&] (juce::Point<float> p)
    {
        const auto r = p.getDistanceFromOrigin();

        // A point at the origin is left where it is, so there is no division by zero. With r = 2
        // and m = 0.5 the point moves to distance 1.5.
        if (r > 0.001f)
            p *= ((r - 1.0f) * m + 1.0f) / r;

        return juce::Point<float> (p.x * cosTheta - p.y * sinTheta, p.x * sinTheta + p.y * cosTheta) * size + centre;
    };

    layerPath.clear();

    // An empty outline leaves layerPath empty.
    if (layer.outline.empty())
        return;

    layerPath.startNewSubPath (map (layer.outlineStart));

    for (const auto& segment : layer.outline)
        layerPath.cubicTo (map (segment.control1), map (segment.control2), map (segment.end));

    layerPath.closeSubPath();
}

// The key holds everything that shapes the points and covered area, including the outline's data
// pointer and size, so replacing a layer's outline vector also forces a rebuild. The resize keeps
// one cache entry per layer.
const WaveComponent::FlatOutline& WaveComponent::getFlatOutline (size_t layerIndex, float physicalScale)
{
    const auto& layer = layers[layerIndex];
    const FlatOutline::Key key { layer.outline.data(), layer.outline.size(), layer.outlineStart, layer.radiusScale, layer.scale,
                                 layer.morph, layer.rotation, layer.strokeWidth, morphScale, centre, radius, physicalScale };
    flatOutlines.resize (layers.size());
    auto& flat = flatOutlines[layerIndex];

    if (flat.key == key)
        return flat;

    flat.key = key;
    flat.points.clear();
    flat.covered = {};
    buildPath (layer);

    // As finely as JUCE flattens a path it fills or strokes at this scale.
    for (juce::PathFlatteningIterator it (layerPath, juce::AffineTransform::scale (physicalScale)); it.next();)
    {
        if (flat.points.empty())
            flat.points.push_back ({ it.x1, it.y1 });

        flat.points.push_back ({ it.x2, it.y2 });
    }

    // With no points, covered stays empty, and drawFigure and blendFigure skip the layer.
    if (flat.points.empty())
        return flat;

    // The outline runs around the centre; widened by half the stroke, a
    // pixel for the smoothed edge and a little for the mitered joints.
    auto left = centre.x, right = centre.x, top = centre.y, bottom = centre.y;

    // Points are divided back into component coordinates. A thickness of 2 widens the box by 1 + 1
    // + 0.25 = 2.25 on each side before rounding outward.
    for (const auto point : flat.points)
    {
        left = juce::jmin (left, point.x / physicalScale);
        right = juce::jmax (right, point.x / physicalScale);
        top = juce::jmin (top, point.y / physicalScale);
        bottom = juce::jmax (bottom, point.y / physicalScale);
    }

    flat.covered = juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)
                       .expanded (0.5f * juce::jmax (0.0f, strokeThickness (layer)) + 1.0f + jointAllowance)
                       .getSmallestIntegerContainer();
    return flat;
}

// Measured at the last paint's scale, which is 1 before the first paint, so a scale change is
// picked up only after a paint.
juce::Rectangle<int> WaveComponent::getFigureArea()
{
    juce::Rectangle<int> area;

    for (size_t i = 0; i < layers.size(); ++i)
        area = area.getUnion (getFlatOutline (i, lastPhysicalScale).covered);

    return area.getIntersection (getLocalBounds());
}

void WaveComponent::repaintFigure()
{
    const auto area = getFigureArea();
    // The union of the old and new areas, minus the hidden area, can split into several
    // rectangles, each of which is repainted. shownArea is updated at once, so the next call
    // compares against this one.
    juce::RectangleList<int> changed (shownArea.getUnion (area));
    changed.subtract (hiddenArea);
    shownArea = area;

    for (const auto& rectangle : changed)
        repaint (rectangle);
}

juce::Colour WaveComponent::fillColour (const WaveLayer& layer) const
{
    // A negative override means none.
    const auto opacity = layer.fillOpacityOverride >= 0.0f ? layer.fillOpacityOverride : layer.fillOpacity;
    return averageColour (layer.fillStops, opacity, layer.hueShift);
}

juce::Colour WaveComponent::strokeColour (const WaveLayer& layer) const
{
    return averageColour (layer.strokeStops, layer.strokeOpacity, layer.hueShift);
}

juce::PathStrokeType WaveComponent::strokeType (const WaveLayer& layer) const noexcept
{
    // Mitered: the flattened outline's lines meet at tiny angles, where a
    // curved joint looks the same and costs more.
    return { strokeThickness (layer), juce::PathStrokeType::mitered, juce::PathStrokeType::rounded };
}

void WaveComponent::setBackdrop (Backdrop newBackdrop)
{
    // Both callbacks are required because paint may take either route. The component turns opaque
    // because it now paints what lies beneath it.
    jassert (newBackdrop.pictureAt != nullptr && newBackdrop.paint != nullptr);
    backdrop = std::move (newBackdrop);
    setOpaque (true);
    repaint();
}

void WaveComponent::setFront (std::function<FrontPicture (float)> pictureAt)
{
    front = std::move (pictureAt);
    repaint();
}

void WaveComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto wholeScale = juce::roundToInt (physicalScale);
    lastPhysicalScale = physicalScale;

    // The fast route needs a whole-number scale that physicalScale matches approximately, and a
    // picture exactly the component's bounds times that scale in RGB. Anything else falls through
    // to painting the backdrop and drawing the figure.
    if (backdrop.pictureAt != nullptr && wholeScale >= 1 && juce::approximatelyEqual (physicalScale, (float) wholeScale))
    {
        const auto& picture = backdrop.pictureAt (wholeScale);

        if (picture.getFormat() == juce::Image::RGB && picture.getBounds() == getLocalBounds() * wholeScale)
        {
            shownArea = blendFigure (g, picture, wholeScale).getIntersection (getLocalBounds());
            // Returning here skips the front drawing below, since blendFigure blends the front
            // picture itself.
            return;
        }
    }

    if (backdrop.paint != nullptr)
    {
        const juce::Graphics::ScopedSaveState state (g);
        backdrop.paint (g);
    }

    {
        const juce::Graphics::ScopedSaveState state (g);
        // Only the figure leaves out the hidden area; on this route the backdrop is painted in
        // full.
        g.excludeClipRegion (hiddenArea);
        shownArea = drawFigure (g, physicalScale).getIntersection (getLocalBounds());
    }

    if (const auto inFront = front != nullptr ? front (physicalScale) : FrontPicture(); inFront.picture.isValid())
        g.drawImageTransformed (inFront.picture, juce::AffineTransform::translation (inFront.origin.toFloat()).scaled (1.0f / physicalScale));
}

juce::Rectangle<int> WaveComponent::drawFigure (juce::Graphics& g, float physicalScale)
{
    juce::Rectangle<int> area;

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = layers[i];
        const auto covered = getFlatOutline (i, physicalScale).covered;

        if (covered.isEmpty())
            continue;

        area = area.getUnion (covered);
        // layerPath is rebuilt here because getFlatOutline rebuilds it only when its key changed.
        buildPath (layer);

        // Fill then stroke for each layer, so a layer's stroke lies over its own fill and under
        // every later layer.
        if (! layer.fillStops.empty())
        {
            g.setColour (fillColour (layer));
            g.fillPath (layerPath);
        }

        if (layer.strokeWidth > 0.0f && ! layer.strokeStops.empty())
        {
            g.setColour (strokeColour (layer));
            g.strokePath (layerPath, strokeType (layer));
        }
    }

    return area;
}

juce::Rectangle<int> WaveComponent::blendFigure (juce::Graphics& g, const juce::Image& picture, int physicalScale)
{
    const auto clip = g.getClipBounds().getIntersection (getLocalBounds());
    // The clip in the picture's physical pixels, the only pixels rewritten in scratch.
    const auto pixels = clip * physicalScale;

    if (clip.isEmpty())
        return getFigureArea();

    if (scratch.getBounds() != picture.getBounds())
        scratch = juce::Image (juce::Image::RGB, picture.getWidth(), picture.getHeight(), false, juce::SoftwareImageType());

    const auto inFront = front != nullptr ? front ((float) physicalScale) : FrontPicture();
    juce::Rectangle<int> area;

    {
        const juce::Image::BitmapData below (picture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (scratch, juce::Image::BitmapData::readWrite);

        // An edge table moves what lies right of it into its last column,
        // which then comes out a shade off: a column more keeps the figure
        // within the clip as a whole paint draws it.
        const auto tableArea = pixels.withRight (juce::jmin (pixels.getRight() + 1, picture.getWidth()));
        const auto hidden = hiddenArea * physicalScale;

        // The first fill copies the picture as it blends; anything else
        // drawn first needs the picture copied beneath it.
        auto copied = false;
        const auto copyPicture = [&]
        {
            for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                std::memcpy (out.getPixelPointer (pixels.getX(), y), below.getPixelPointer (pixels.getX(), y),
                             (size_t) (pixels.getWidth() * below.pixelStride));

            copied = true;
        };

        for (size_t i = 0; i < layers.size(); ++i)
        {
            const auto& layer = layers[i];
            const auto& outline = getFlatOutline (i, (float) physicalScale);

            if (outline.covered.isEmpty())
                continue;

            area = area.getUnion (outline.covered);

            // A layer outside the clip still counts toward the returned area, but nothing is drawn
            // for it.
            if (! outline.covered.intersects (clip))
                continue;

            if (! layer.fillStops.empty())
            {
                // The same lines JUCE's fill of the curves would flatten them into.
                polygon.clear();
                polygon.startNewSubPath (outline.points.front());

                for (size_t p = 1; p < outline.points.size(); ++p)
                    polygon.lineTo (outline.points[p]);

                polygon.closeSubPath();
                // The points are already in physical pixels, so the table takes no transform.
                const juce::EdgeTable table (tableArea, polygon, {});

                // Once the picture is copied, later fills blend over out in place.
                if (copied)
                    blendSolidColour (out, table, fillColour (layer), hidden);
                else
                    blendSolidColour (below, out, table, fillColour (layer), hidden);

                copied = true;
            }

            if (layer.strokeWidth > 0.0f && ! layer.strokeStops.empty())
            {
                if (! copied)
                    copyPicture();

                // The thickness converts to physical pixels: a width of 2 at radius 355 and scale
                // 2 gives 4 pixels. Drawing stays within pixels and outside the hidden area.
                blendThinStroke (out, outline.points, strokeThickness (layer) * (float) physicalScale, strokeColour (layer), pixels, hidden);
            }
        }

        // When no layer drew within the clip, the backdrop is still copied, so scratch holds
        // current pixels for the final draw.
        if (! copied)
            copyPicture();

        if (inFront.picture.isValid())
        {
            // The overlay is rebuilt only when a different image is handed over.
            if (inFront.picture != frontSource)
            {
                frontOverlay.setPicture (inFront.picture);
                frontSource = inFront.picture;
            }

            // Where the picture is opaque, the figure's repaints leave it be.
            frontOverlay.blendOver (out, inFront.origin, pixels,
                                    g.clipRegionIntersects (hiddenArea) ? juce::Rectangle<int>() : hiddenArea * physicalScale);
        }
    }

    // Without a picture in front, nothing is drawn in the hidden area: leave
    // it to what covers it. Only the clip's part of the picture is handed
    // over, so that JUCE does not build its outline for the whole picture.
    if (! inFront.picture.isValid())
        g.excludeClipRegion (hiddenArea);

    // Only the clip's pixels are drawn: translated to their physical origin, then scaled back into
    // logical coordinates.
    g.drawImageTransformed (scratch.getClippedImage (pixels),
                            juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                .scaled (1.0f / (float) physicalScale));
    return area;
}
