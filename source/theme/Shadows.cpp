#include "theme/Shadows.h"

namespace tvui
{
namespace
{
// Wider blurs are computed on a coarser grid and scaled up into the cached
// picture: a blur that wide has no detail the coarser grid could lose, and the
// cost of JUCE's box blur grows with its radius.
constexpr float maxSigmaInMaskPixels = 3.0f;

// Guards against absurd paths; no shadow is drawn for them.
constexpr int maxMaskSide = 8192;

// Paths whose points differ by less than this (logical pixels) after a move
// count as the same shape.
constexpr float shapeTolerance = 0.01f;

struct BlurPlan
{
    int downsampling = 1; // physical pixels per mask pixel
    int boxRadius = 0; // radius of JUCE's box blur, in mask pixels
    float reach = 0.0f; // where the blurred edge has faded out, in mask pixels
};

BlurPlan planBlur (float radiusInPhysicalPixels)
{
    const auto sigma = 0.5f * radiusInPhysicalPixels;

    BlurPlan plan;
    plan.downsampling = juce::jmax (1, (int) std::ceil (sigma / maxSigmaInMaskPixels));

    const auto sigmaInMask = sigma / (float) plan.downsampling;

    // JUCE's single-channel box blur of radius k runs 2k three-tap passes along
    // each axis: a variance of 4k/3 square pixels.
    plan.boxRadius = juce::roundToInt (0.75f * sigmaInMask * sigmaInMask);
    plan.reach = 3.0f * sigmaInMask;
    return plan;
}

void invert (juce::Image& mask)
{
    const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x)
            line[x * pixels.pixelStride] = (juce::uint8) (255 - line[x * pixels.pixelStride]);
    }
}

void strokeOutline (juce::Image& mask, const juce::Path& path, const juce::AffineTransform& toMask, float width)
{
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved), toMask);
}

/** Paints the path, grown by spread mask pixels (shrunk when negative), into a cleared mask. */
void paintSilhouette (juce::Image& mask, const juce::Path& path, const juce::AffineTransform& toMask, float spread)
{
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path, toMask);
    }

    if (spread > 0.0f)
    {
        strokeOutline (mask, path, toMask, 2.0f * spread);
    }
    else if (spread < 0.0f)
    {
        // Growing the outside shrinks the shape.
        invert (mask);
        strokeOutline (mask, path, toMask, -2.0f * spread);
        invert (mask);
    }
}

/** True when moved is original shifted by shift, within shapeTolerance. */
bool hasSameShape (const juce::Path& original, const juce::Path& moved, juce::Point<float> shift)
{
    if (original.isUsingNonZeroWinding() != moved.isUsingNonZeroWinding())
        return false;

    const auto near = [shift] (float xa, float ya, float xb, float yb)
    {
        return std::abs (xa + shift.x - xb) <= shapeTolerance && std::abs (ya + shift.y - yb) <= shapeTolerance;
    };

    using Element = juce::Path::Iterator::PathElementType;
    juce::Path::Iterator a (original), b (moved);

    for (;;)
    {
        const auto aHasMore = a.next();

        if (aHasMore != b.next())
            return false;

        if (! aHasMore)
            return true;

        if (a.elementType != b.elementType)
            return false;

        const auto used = a.elementType == Element::closePath ? 0
                        : a.elementType == Element::cubicTo ? 3
                        : a.elementType == Element::quadraticTo ? 2
                                                                : 1;

        if ((used >= 1 && ! near (a.x1, a.y1, b.x1, b.y1))
            || (used >= 2 && ! near (a.x2, a.y2, b.x2, b.y2))
            || (used >= 3 && ! near (a.x3, a.y3, b.x3, b.y3)))
            return false;
    }
}

struct Mask
{
    juce::Image image; // single channel, possibly coarser than physical pixels
    juce::AffineTransform toPath; // mask pixels to the path's coordinates
    juce::Colour colour;
};

/** One shadow's blurred silhouette, or an invalid image when there is nothing to draw. */
Mask buildMask (bool isInner, const ShadowParameters& shadow, const juce::Path& path, float scale)
{
    const auto plan = planBlur ((float) juce::jmax (0, shadow.radius) * scale);
    const auto maskPixelsPerUnit = scale / (float) plan.downsampling;
    const auto offset = shadow.offset.toFloat();
    const auto spread = (float) shadow.spread;
    const auto spreadInMask = spread * maskPixelsPerUnit; // stroke widths count after the transform

    // Where the shadow can show: a drop shadow around its moved and grown
    // silhouette; an inner shadow inside the path, whose blur has to see the
    // surroundings within its reach.
    const auto shownArea = isInner ? path.getBounds()
                                   : (path.getBounds() + offset).expanded (juce::jmax (0.0f, spread));
    const auto maskArea = (shownArea * maskPixelsPerUnit).expanded (plan.reach + 2.0f).getSmallestIntegerContainer();

    if (maskArea.getWidth() > maxMaskSide || maskArea.getHeight() > maxMaskSide)
        return {};

    const auto toMask = juce::AffineTransform::translation (offset)
                            .scaled (maskPixelsPerUnit)
                            .translated ((float) -maskArea.getX(), (float) -maskArea.getY());

    juce::Image silhouette (juce::Image::SingleChannel, maskArea.getWidth(), maskArea.getHeight(), true);

    if (isInner)
    {
        // The surroundings cast the shadow: everything but the moved shape,
        // which a positive spread shrinks.
        paintSilhouette (silhouette, path, toMask, -spreadInMask);
        invert (silhouette);
    }
    else
    {
        paintSilhouette (silhouette, path, toMask, spreadInMask);
    }

    // The offset is part of the picture, so the mask goes back unshifted.
    const auto toPath = juce::AffineTransform::translation (maskArea.getPosition().toFloat()).scaled (1.0f / maskPixelsPerUnit);

    if (plan.boxRadius == 0)
        return { silhouette, toPath, shadow.colour };

    juce::Image blurred;
    juce::ImageEffects::applySingleChannelBoxBlurEffect (plan.boxRadius, silhouette, blurred);
    return { blurred, toPath, shadow.colour };
}
} // namespace

ShadowRenderer::ShadowRenderer (Kind k)
    : kind (k)
{
}

void ShadowRenderer::setShadows (std::vector<ShadowParameters> newShadows)
{
    if (newShadows == shadows)
        return;

    shadows = std::move (newShadows);
    cacheValid = false;
}

void ShadowRenderer::render (juce::Graphics& g, const juce::Path& path)
{
    if (path.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! cacheFits (path, scale))
        rebuild (path, scale);

    if (! picture.isValid())
        return;

    const juce::Graphics::ScopedSaveState savedState (g);
    g.setOpacity (1.0f); // the picture carries its own colours; the caller's brush must not fade it
    const auto placement = pictureToPath.translated (path.getBounds().getPosition() - cachedPosition);

    // JUCE builds the outline of a path clip, and of a picture drawn between
    // pixels, over every row of the clip: narrowed to the picture first, a
    // small shadow in a tall repaint costs only its own rows. No pixel of
    // the picture lies outside, so none changes.
    g.reduceClipRegion (picture.getBounds().toFloat().transformedBy (placement).getSmallestIntegerContainer().expanded (1));

    // Clipped here rather than in the picture, so that the rim stays crisp
    // wherever the path has moved to.
    if (kind == Kind::inner)
        g.reduceClipRegion (path);

    g.drawImageTransformed (picture, placement);
}

bool ShadowRenderer::cacheFits (const juce::Path& path, float scale) const
{
    return cacheValid
        && juce::exactlyEqual (scale, cachedScale)
        && hasSameShape (cachedPath, path, path.getBounds().getPosition() - cachedPosition);
}

void ShadowRenderer::rebuild (const juce::Path& path, float scale)
{
    std::vector<Mask> masks;
    juce::Rectangle<float> covered;

    for (const auto& shadow : shadows)
    {
        if (shadow.colour.isTransparent())
            continue;

        if (auto mask = buildMask (kind == Kind::inner, shadow, path, scale); mask.image.isValid())
        {
            covered = covered.getUnion (mask.image.getBounds().toFloat().transformedBy (mask.toPath));
            masks.push_back (std::move (mask));
        }
    }

    if (kind == Kind::inner)
        covered = covered.getIntersection (path.getBounds().expanded (1.0f));

    // All shadows are composed and coloured once, at physical resolution, so
    // that a repaint draws one picture.
    const auto area = (covered * scale).getSmallestIntegerContainer();
    picture = {};

    if (! area.isEmpty() && area.getWidth() <= maxMaskSide && area.getHeight() <= maxMaskSide)
    {
        picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        const auto pathToPicture = juce::AffineTransform::scale (scale).translated ((float) -area.getX(), (float) -area.getY());
        juce::Graphics g (picture);

        for (const auto& mask : masks)
        {
            g.setColour (mask.colour);
            g.drawImageTransformed (mask.image, mask.toPath.followedBy (pathToPicture), true);
        }

        pictureToPath = pathToPicture.inverted();
    }

    cachedPath = path;
    cachedPosition = path.getBounds().getPosition();
    cachedScale = scale;
    cacheValid = true;
    ++buildCount;
}

DropShadow::DropShadow()
    : DropShadow (ShadowParameters {})
{
}

DropShadow::DropShadow (const ShadowParameters& parameters)
    : ShadowRenderer (Kind::drop)
{
    setParameters (parameters);
}

void DropShadow::setParameters (const ShadowParameters& parameters)
{
    setShadows ({ parameters });
}

InnerShadow::InnerShadow()
    : ShadowRenderer (Kind::inner)
{
}

InnerShadow::InnerShadow (std::vector<ShadowParameters> parameters)
    : ShadowRenderer (Kind::inner)
{
    setParameters (std::move (parameters));
}

void InnerShadow::setParameters (std::vector<ShadowParameters> parameters)
{
    setShadows (std::move (parameters));
}
} // namespace tvui
