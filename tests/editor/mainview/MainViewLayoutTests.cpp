/*
 * Checks the main view's layout functions against hand-worked numbers: the canvas fitted into the
 * window, the children placed on it, the menu and update notice anchored to the menu button, and
 * the overdrive glow amounts. place builds on contentBoundsFor. menuBounds and updateNoticeBounds
 * take the canvas and button rectangles that place returns, so an empty canvas must give empty
 * results all the way down. Rectangles that stay fractional are compared with a 0.01 pixel
 * tolerance.
 */
#include "editor/mainview/MainViewLayout.h"

#include <gtest/gtest.h>

namespace
{
using namespace MainViewLayout;

// Compares each value separately, so that float rounding in the scaled layout does not fail an
// exact Rectangle comparison; 0.01 is far below a pixel.
void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f);
}

// The design canvas is 1493 x 1068 units (aspect about 1.398). At 1000 x 600 the height limits,
// giving 600 x 1.398 = 838.76, which becomes 839 wide.
TEST (MainViewLayout, TheCanvasIsTheLargestCentredRectangleOfTheDesignAspect)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> expected;
    } cases[] = {
        { 800, 572, { 0, 0, 800, 572 } },
        { 1000, 600, { 80, 0, 839, 600 } },   // 838.76 wide; (1000 - 839) / 2 = 80.5 becomes 80
        { 800, 800, { 0, 114, 800, 572 } },   // 572.27 high
        { 1920, 1373, { 0, 0, 1919, 1373 } },  // 1919.37 wide
        { 1, 1000, { 0, 499, 1, 1 } },
        { 0, 572, {} },                        // no canvas, and no division by zero
        { 800, 0, {} },
        { -5, 572, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Integer bounds are compared exactly, so the rounding of both size and offset is checked;
        // 1 x 1000 gives a 1 x 1 canvas at y 499.
        EXPECT_EQ (contentBoundsFor (c.width, c.height), c.expected);
    }
}

TEST (MainViewLayout, ChildrenAndMenuButtonAtTheDefaultSize)
{
    // At the design aspect the canvas fills the window, so each value is a design position scaled
    // by 800 / 1493; the knob's 448.5 becomes 240.
    const auto p = place (800, 572);

    EXPECT_EQ (p.meter, juce::Rectangle<int> (0, 137, 160, 318));
    EXPECT_EQ (p.knob, juce::Rectangle<int> (240, 137, 319, 319));
    EXPECT_EQ (p.gainSlider, juce::Rectangle<int> (590, 144, 209, 306));
    EXPECT_NEAR (p.waveCentre.x, 399.81f, 0.01f);
    EXPECT_NEAR (p.waveCentre.y, 296.18f, 0.01f);
    EXPECT_NEAR (p.waveRadius, 182.63f, 0.01f);
    expectNear (p.menuButton, { 776.59f, 11.78f, 21.42f, 21.42f });
}

TEST (MainViewLayout, ChildrenFollowTheCanvasOffset)
{
    const auto wide = place (1000, 600);
    const auto tall = place (800, 800);

    // The same canvas scale as at 838.76 x 600, shifted right by 80.
    EXPECT_EQ (wide.knob.getX(), 80 + juce::roundToInt (448.5f * 838.764f / 1493.0f));
    EXPECT_EQ (wide.meter.getX(), 80);
    EXPECT_EQ (tall.meter.getY(), 114 + 137);
    // A zero-sized window gives an empty canvas, so the children and the button collapse to empty
    // too.
    EXPECT_TRUE (place (0, 0).knob.isEmpty());
    EXPECT_TRUE (place (0, 0).menuButton.isEmpty());
}

TEST (MainViewLayout, TheMenuHangsBelowTheButton)
{
    const auto p = place (800, 572);

    // One menu unit is 572 / 1068 x 48 / 29 = 0.8865 pixels; the panel of 260
    // units plus its shadow margin of 36 on each side.
    EXPECT_EQ (menuBounds (p.contentBounds, p.menuButton, 260.0f), juce::Rectangle<int> (566, 6, 257, 294));
    // With no canvas there is no scale to work from, so the menu is empty whatever the button's
    // bounds.
    EXPECT_TRUE (menuBounds ({}, p.menuButton, 260.0f).isEmpty());
}

TEST (MainViewLayout, TheUpdateNoticeEndsLeftOfTheButtonAndStaysOnTheCanvas)
{
    const auto p = place (800, 572);

    expectNear (updateNoticeBounds (p.contentBounds, p.menuButton, 200.0f), { 555.17f, 9.91f, 210.71f, 16.07f });

    // A text wider than the canvas: the left edge stops 20 design units in,
    // the right edge stays where it was.
    expectNear (updateNoticeBounds (p.contentBounds, p.menuButton, 5000.0f), { 10.71f, 9.91f, 755.17f, 16.07f });

    const auto wide = place (1000, 600);
    EXPECT_GE (updateNoticeBounds (wide.contentBounds, wide.menuButton, 5000.0f).getX(), 80.0f);
    EXPECT_TRUE (updateNoticeBounds ({}, p.menuButton, 200.0f).isEmpty());
}

// The glow is zero up to a mix of 100. The blend reaches 1 at 115. Both vignettes rise faster up
// to 115 and more slowly beyond, e.g. blue 0.4 at 115 and 0.55 at 125.
TEST (MainViewLayout, OverdriveGlowGrowsOnlyInTheBoostZone)
{
    const struct
    {
        double mix;
        OverdriveGlow expected;
    } cases[] = {
        { 0.0, { 0.0f, 0.0f, 0.0f } },
        { 100.0, { 0.0f, 0.0f, 0.0f } },
        { 107.5, { 0.5f, 0.2f, 0.065f } },
        { 115.0, { 1.0f, 0.4f, 0.13f } },
        { 120.0, { 1.0f, 0.475f, 0.165f } },
        { 125.0, { 1.0f, 0.55f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        const auto glow = overdriveGlowFor (c.mix);
        EXPECT_NEAR (glow.overdriveBlend, c.expected.overdriveBlend, 1.0e-6f);
        EXPECT_NEAR (glow.blueVignetteAmount, c.expected.blueVignetteAmount, 1.0e-6f);
        EXPECT_NEAR (glow.violetVignetteAmount, c.expected.violetVignetteAmount, 1.0e-6f);
    }
}
} // namespace
