/*
 * Builds the background in three stages: four low-resolution gradient pictures per component size,
 * a composite blended from them by the glow weights, and a canvas-sized picture at the display's
 * pixel scale, which draw copies. Dirty flags link the stages: setLayout releases everything,
 * setGlow marks the composite, setOverlayPainter and overlaysChanged mark the canvas picture, and
 * pictureFor redoes only what is marked or no longer matches the scale. The overlays go into the
 * picture only at whole-number scales; at other scales draw paints them after the copy.
 */
#include "editor/mainview/MainViewBackground.h"

#include <cmath>

namespace
{
using juce::Colour;
using juce::Point;

/** A point of the canvas given relative to it: (0, 0) top left, (1, 1) bottom right. */
Point<float> onCanvas (juce::Rectangle<float> canvas, float x, float y)
{
    // With a canvas at (100, 50) sized 200 × 100, (0.5, 1) maps to (200, 150).
    return { canvas.getX() + x * canvas.getWidth(), canvas.getY() + y * canvas.getHeight() };
}

void fillLinearGradient (juce::Graphics& g, juce::Rectangle<float> canvas, Point<float> from, Point<float> to,
                         Colour start, Colour end, float opacity)
{
    // The opacity scales both ends' alpha; the rectangle covers the whole canvas, and the caller's
    // clip keeps it there.
    g.setGradientFill ({ start.withMultipliedAlpha (opacity), onCanvas (canvas, from.x, from.y),
                         end.withMultipliedAlpha (opacity), onCanvas (canvas, to.x, to.y), false });
    g.fillRect (canvas);
}

/** A radial gradient of radius 1 seen through the transform that puts its
    centre on the canvas' centre and its unit axes on ((e - 0.5) W, (f - 0.5) H)
    and ((g - 0.5) W, (h - 0.5) H); inner is constant up to innerStop. */
void fillEllipticalGradient (juce::Graphics& g, juce::Rectangle<float> canvas, float e, float f, float gy, float h,
                             Colour inner, float innerStop, Colour outer)
{
    // Restores the state on return, so the transform does not affect later fills.
    const juce::Graphics::ScopedSaveState state (g);
    const auto w = canvas.getWidth(), ht = canvas.getHeight();
    // The unit point (1, 0) lands at the centre plus ((e - 0.5) W, (f - 0.5) H); with e = 1 on a
    // 200-wide canvas that is 100 pixels to the right of the centre.
    g.addTransform ({ (e - 0.5f) * w, (gy - 0.5f) * w, canvas.getCentreX(),
                      (f - 0.5f) * ht, (h - 0.5f) * ht, canvas.getCentreY() });

    juce::ColourGradient gradient (inner, 0.0f, 0.0f, outer, 1.0f, 0.0f, true);
    // Repeating the inner colour at innerStop keeps it flat from the centre out to that fraction
    // of the radius.
    gradient.addColour (innerStop, inner);
    g.setGradientFill (gradient);
    // A 4 × 4 square around the gradient's centre in its own units, spread over the canvas by the
    // transform; the caller's clip confines it to the canvas.
    g.fillRect (-2.0f, -2.0f, 4.0f, 4.0f);
}

/** A low-resolution picture of the whole component in which only the canvas
    is painted, by draw (g, canvas) in component coordinates. */
template <typename Draw>
juce::Image renderPicture (juce::Rectangle<int> componentSize, juce::Rectangle<int> canvas, float k, Draw&& draw)
{
    // A 1200 × 800 component at k = 0.33 gives 396 × 264; jmax keeps a tiny component from
    // producing a zero-sized image.
    const auto width = juce::jmax (1, juce::roundToInt ((float) componentSize.getWidth() * k));
    const auto height = juce::jmax (1, juce::roundToInt ((float) componentSize.getHeight() * k));
    juce::Image image (juce::Image::ARGB, width, height, true);

    juce::Graphics g (image);
    // Maps component coordinates onto the image's pixels, so each drawing works in component
    // coordinates.
    g.addTransform (juce::AffineTransform::scale ((float) width / (float) componentSize.getWidth(),
                                                  (float) height / (float) componentSize.getHeight()));
    // Clipped to the canvas, so no gradient spills into the letterbox.
    g.reduceClipRegion (canvas);
    draw (g, canvas.toFloat());
    return image;
}
} // namespace

MainViewBackground::MainViewBackground (const tvui::Palette& p) : palette (p) {}

float MainViewBackground::resolutionFor (juce::Rectangle<int> size)
{
    const auto shortSide = juce::jmin (size.getWidth(), size.getHeight());
    // Short side 800 gives 0.6, capped to 0.33; 2400 gives 0.2; 6000 gives 0.08, raised to 0.1; an
    // empty size gives 0.33.
    return shortSide > 0 ? juce::jlimit (0.1f, 0.33f, 480.0f / (float) shortSide) : 0.33f;
}

void MainViewBackground::setLayout (juce::Rectangle<int> newComponentSize, juce::Rectangle<int> newCanvas)
{
    // resized calls this on every layout; an unchanged layout keeps all pictures.
    if (newComponentSize == componentSize && newCanvas == canvas)
        return;

    componentSize = newComponentSize;
    canvas = newCanvas;
    release();
}

void MainViewBackground::setOverlayPainter (std::function<void (juce::Graphics&)> painter)
{
    paintOverlays = std::move (painter);
    // A new painter may draw anything, so the picture is repainted whatever its scale.
    pictureDirty = true;
}

void MainViewBackground::overlaysChanged() noexcept
{
    // At a fractional scale the picture holds no overlays, since draw paints them live, so there
    // is nothing to mark.
    pictureDirty = pictureDirty || picturesHoldOverlaysAt (canvasPictureScale);
}

void MainViewBackground::release()
{
    // With base invalid, isBuilt is false and pictureFor rebuilds; the invalid canvasPicture also
    // fails its fit test there.
    base = blend = blueVignette = violetVignette = composite = canvasPicture = {};
}

void MainViewBackground::rebuild()
{
    // All four pictures share one size and one k, so blendComposite can stack them at (0, 0) pixel
    // for pixel.
    const auto k = resolutionFor (componentSize);
    // Transparent but carrying blue0's channels, so gradients that fade to it interpolate toward
    // blue0 rather than toward black.
    const auto transparent = palette.blue0.withAlpha ((juce::uint8) 0);

    base = renderPicture (componentSize, canvas, k, [&] (juce::Graphics& g, juce::Rectangle<float> c)
    {
        fillLinearGradient (g, c, { 0.9894f, 0.0517f }, { 0.0161f, 0.9866f }, palette.blue0, palette.blue4, 0.1f);
        fillLinearGradient (g, c, { 0.7126f, 0.7422f }, { 1.3334f, 1.4795f }, transparent, palette.blue5, 0.5f);
        fillLinearGradient (g, c, { 0.3137f, -0.1402f }, { 0.4555f, 0.5235f },
                            palette.blue7.withAlpha ((juce::uint8) 0x1a), transparent, 0.5f);
    });

    blend = renderPicture (componentSize, canvas, k, [&] (juce::Graphics& g, juce::Rectangle<float> c)
    {
        fillLinearGradient (g, c, { 0.8652f, 0.7071f }, { 1.3334f, 1.4795f }, transparent, palette.blue5, 1.0f);
    });

    blueVignette = renderPicture (componentSize, canvas, k, [&] (juce::Graphics& g, juce::Rectangle<float> c)
    {
        fillEllipticalGradient (g, c, -0.1392f, 0.5f, 0.5f, -0.2969f, palette.blue0, 0.5401f, palette.blue5);
    });

    violetVignette = renderPicture (componentSize, canvas, k, [&] (juce::Graphics& g, juce::Rectangle<float> c)
    {
        fillEllipticalGradient (g, c, -0.1237f, 0.4957f, 0.5028f, -0.2775f, palette.blue0, 0.6998f, palette.violet0);
    });

    // Allocated here and left blank; compositeDirty makes the next pictureFor blend it.
    composite = juce::Image (juce::Image::ARGB, base.getWidth(), base.getHeight(), true);
    compositeDirty = true;
}

bool MainViewBackground::setGlow (const MainViewLayout::OverdriveGlow& newGlow)
{
    // The tolerance keeps tiny glow changes from forcing a new blend and a new canvas picture.
    const auto moved = [] (float a, float b) { return std::abs (a - b) > 0.0001f; };

    if (! moved (newGlow.overdriveBlend, glow.overdriveBlend)
        && ! moved (newGlow.blueVignetteAmount, glow.blueVignetteAmount)
        && ! moved (newGlow.violetVignetteAmount, glow.violetVignetteAmount))
        return false;

    glow = newGlow;
    compositeDirty = true;
    return true;
}

void MainViewBackground::blendComposite()
{
    // Cleared first, because layers drawn with opacity accumulate on whatever the previous blend
    // left.
    composite.clear (composite.getBounds());
    juce::Graphics g (composite);

    const auto layer = [&g] (const juce::Image& image, float opacity)
    {
        if (opacity > 0.0f)
        {
            g.setOpacity (opacity);
            g.drawImageAt (image, 0, 0);
        }
    };

    // Base and blend cross-fade: overdriveBlend 0.25 draws base at 0.75 and blend at 0.25; a layer
    // at zero opacity is skipped.
    layer (base, 1.0f - glow.overdriveBlend);
    layer (blend, glow.overdriveBlend);
    layer (blueVignette, glow.blueVignetteAmount);
    layer (violetVignette, glow.violetVignetteAmount);
    compositeDirty = false;
}

void MainViewBackground::allocateCanvasPicture (float physicalScale)
{
    // Opaque, so that painting it is a plain copy.
    canvasPicture = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) canvas.getWidth() * physicalScale)),
                                 juce::jmax (1, juce::roundToInt ((float) canvas.getHeight() * physicalScale)), true,
                                 juce::SoftwareImageType());
    canvasPictureScale = physicalScale;
}

void MainViewBackground::renderCanvasPicture()
{
    ++canvasBuildCount;

    // The base colour covers every pixel, so a picture painted before needs no clearing.
    juce::Graphics g (canvasPicture);
    // Moves the canvas' top left to the picture's origin and stretches the canvas over the
    // picture's pixels.
    g.addTransform (juce::AffineTransform::translation ((float) -canvas.getX(), (float) -canvas.getY())
                        .scaled ((float) canvasPicture.getWidth() / (float) canvas.getWidth(),
                                 (float) canvasPicture.getHeight() / (float) canvas.getHeight()));
    g.reduceClipRegion (canvas);
    g.setColour (palette.blue0);
    g.fillRect (canvas);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // The composite covers the whole component at reduced resolution; this scale stretches it back
    // over the component, and the clip keeps only the canvas.
    g.drawImageTransformed (composite, juce::AffineTransform::scale ((float) componentSize.getWidth() / (float) composite.getWidth(),
                                                                     (float) componentSize.getHeight() / (float) composite.getHeight()));

    // Overlays go in only when the picture's scale is a whole number; otherwise draw paints them
    // after the copy.
    if (paintOverlays != nullptr && picturesHoldOverlaysAt (canvasPictureScale))
        paintOverlays (g);

    pictureDirty = false;
}

const juce::Image& MainViewBackground::pictureFor (float physicalScale)
{
    if (componentSize.isEmpty() || canvas.isEmpty())
        return canvasPicture; // released, so invalid

    // Pictures released by setLayout are rendered again on first request.
    if (! isBuilt())
        rebuild();

    // A move to a display with another pixel scale makes the picture no longer fit, and a new one
    // is allocated.
    const auto pictureFits = canvasPicture.isValid() && juce::approximatelyEqual (canvasPictureScale, physicalScale);

    // A glow or overlay change paints the picture again in place; only a new
    // canvas or pixel scale needs a new one.
    if (compositeDirty || pictureDirty || ! pictureFits)
    {
        // The composite is blended first, because the canvas picture is rendered from it.
        if (compositeDirty)
            blendComposite();

        if (! pictureFits)
            allocateCanvasPicture (physicalScale);

        renderCanvasPicture();
    }

    return canvasPicture;
}

bool MainViewBackground::picturesHoldOverlaysAt (float physicalScale) noexcept
{
    // 2.0 gives true; 1.5 and 1.25 give false.
    return juce::approximatelyEqual (physicalScale, std::round (physicalScale));
}

void MainViewBackground::draw (juce::Graphics& g)
{
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& picture = pictureFor (physicalScale);

    if (! picture.isValid())
        return;

    // Maps the picture's device pixels back onto the canvas' logical position and size; at a
    // whole-number scale this is a one-to-one copy.
    g.drawImageTransformed (picture,
                            juce::AffineTransform::scale ((float) canvas.getWidth() / (float) picture.getWidth(),
                                                          (float) canvas.getHeight() / (float) picture.getHeight())
                                .translated ((float) canvas.getX(), (float) canvas.getY()));

    // At a fractional scale the overlays are not in the picture, so they are painted over it here.
    if (paintOverlays != nullptr && ! picturesHoldOverlaysAt (physicalScale))
        paintOverlays (g);
}
