/*
 * Maps a component size onto a letterboxed design canvas and maps design-unit positions on that
 * canvas to pixels. contentBoundsFor rounds the canvas once, while place scales each child from
 * the exact, unrounded canvas, so rounding errors do not build up. The notice and menu bounds are
 * derived from the canvas height and the menu button that place produces, so they need place's
 * result. overdriveGlowFor turns the knob's mix into background glow weights and does not depend
 * on the size.
 */
#include "editor/mainview/MainViewLayout.h"

#include "editor/frame/Smoothstep.h"
#include "editor/shell/WindowSize.h"

namespace MainViewLayout
{
namespace
{
/** The canvas size before rounding, for a component of positive size. */
juce::Point<float> exactContentSize (int width, int height)
{
    const auto w = (float) width, h = (float) height;

    // A component wider than the canvas aspect is limited by its height, so 1000 x 500 gives
    // 698.97 x 500. Otherwise the width limits, so 800 x 800 gives 800 x 572.27.
    if (w / h > WindowSize::aspectRatio)
        return { h * WindowSize::aspectRatio, h };

    return { w, w / WindowSize::aspectRatio };
}
} // namespace

juce::Rectangle<int> contentBoundsFor (int width, int height)
{
    // A zero or negative side would divide by zero or give a negative canvas, so it yields an
    // empty rectangle, which place and both bounds helpers treat as nothing to lay out.
    if (width <= 0 || height <= 0)
        return {};

    const auto exact = exactContentSize (width, height);
    const auto w = juce::roundToInt (exact.x), h = juce::roundToInt (exact.y);
    // Integer halving of the leftover centres the canvas, and an odd leftover puts the extra pixel
    // to the right or below: 1000 x 500 gives x = 301 / 2 = 150.
    return { (width - w) / 2, (height - h) / 2, w, h };
}

Placement place (int width, int height)
{
    Placement p;
    p.contentBounds = contentBoundsFor (width, height);

    if (p.contentBounds.isEmpty())
        return p;

    // The children follow the exact canvas size; only their final edges are rounded.
    const auto exact = exactContentSize (width, height);
    // Pixels per design unit along each axis.
    const auto sx = exact.x / designWidth, sy = exact.y / designHeight;
    const auto x0 = (float) p.contentBounds.getX(), y0 = (float) p.contentBounds.getY();

    // The rounded canvas origin is added, so children land inside contentBounds in component
    // coordinates.
    const auto placeChild = [&] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> (juce::roundToInt (x0 + x * sx), juce::roundToInt (y0 + y * sy),
                                     juce::roundToInt (w * sx), juce::roundToInt (h * sy));
    };

    p.meter = placeChild (0.0f, 256.5f, 298.0f, 594.0f);
    p.knob = placeChild (448.5f, 255.0f, 596.0f, 596.0f);
    p.gainSlider = placeChild (1102.0f, 268.0f, 391.0f, 571.0f);

    // The wave is measured from the canvas, not the component, so no origin is added. Its radius
    // is half the smaller of the scaled 682-unit height and 711-unit width.
    p.waveCentre = { exact.x * 746.5f / designWidth, exact.y * 553.0f / designHeight };
    p.waveRadius = juce::jmin (exact.y * 682.0f / designHeight, exact.x * 711.0f / designWidth) * 0.5f;

    // Both sides scale with sy, so the button stays square and unrounded.
    p.menuButton = { x0 + 1450.0f * sx, y0 + 22.0f * sy, 40.0f * sy, 40.0f * sy };
    return p;
}

float noticeFontSize (juce::Rectangle<int> contentBounds)
{
    // The font is 20 design units at full height, about 10.7 pixels on a 572-pixel canvas.
    return 20.0f * (float) contentBounds.getHeight() / designHeight;
}

juce::Rectangle<float> updateNoticeBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<float> menuButton,
                                           float textWidth)
{
    if (contentBounds.isEmpty() || menuButton.isEmpty())
        return {};

    const auto s = (float) contentBounds.getHeight() / designHeight;
    const auto right = menuButton.getX() - 20.0f * s;
    // The notice ends 20 units left of the button and is the text plus 20 units wide. Its left
    // edge is clamped to 20 units inside the canvas, which cuts a long text short. If the clamp
    // passes the right edge, there is no room.
    const auto left = juce::jmax (right - (textWidth + 20.0f * s), (float) contentBounds.getX() + 20.0f * s);

    if (left >= right)
        return {};

    return { left, menuButton.getY() - 3.5f * s, right - left, 30.0f * s };
}

juce::Rectangle<int> menuBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<float> menuButton,
                                 float panelDesignHeight)
{
    if (contentBounds.isEmpty() || menuButton.isEmpty())
        return {};

    const auto s = (float) contentBounds.getHeight() / designHeight;
    // The floor keeps u positive on a vanishing canvas.
    const auto u = juce::jmax (s * 48.0f / 29.0f, 0.01f); // one menu design unit
    const auto right = menuButton.getRight(), bottom = menuButton.getBottom();

    // After taking 36 menu units from each side, the panel itself is 218 units wide. Its right
    // edge sits 12 canvas units left of the button's right edge, and its top sits 8 canvas units
    // below the button.
    return { juce::roundToInt (right - 12.0f * s - 254.0f * u),
             juce::roundToInt (bottom + 8.0f * s - 36.0f * u),
             juce::jmax (0, juce::roundToInt (290.0f * u)),
             juce::jmax (0, juce::roundToInt ((panelDesignHeight + 72.0f) * u)) };
}

OverdriveGlow overdriveGlowFor (double mixPercent)
{
    const auto v = (float) mixPercent;

    // Up to 100 there is no glow. From 100 to 115 the blend and both vignettes grow together. From
    // 115 the blend stays at 1 and only the vignettes grow, by at most 0.15 and 0.07. The clamps
    // make any mix above 125 glow as 125 does.
    if (v <= 100.0f)
        return {};

    if (v <= 115.0f)
    {
        const auto t = smoothstep (juce::jlimit (0.0f, 1.0f, (v - 100.0f) / 15.0f));
        return { t, 0.4f * t, 0.13f * t };
    }

    const auto t = smoothstep (juce::jlimit (0.0f, 1.0f, (v - 115.0f) / 10.0f));
    return { 1.0f, 0.4f + 0.15f * t, 0.13f + 0.07f * t };
}
} // namespace MainViewLayout
