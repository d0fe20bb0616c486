#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the main view puts things. Everything is placed on one design canvas
    of 1493 x 1068 units, scaled uniformly to the largest rectangle of that
    aspect that fits the component and centred in it (the rest is letterbox). */
namespace MainViewLayout
{
inline constexpr float designWidth = 1493.0f;
inline constexpr float designHeight = 1068.0f;

/** The letterboxed canvas in a component of the given size; empty when
    either side is 0 or less. */
juce::Rectangle<int> contentBoundsFor (int width, int height);

/** The canvas and what sits on it, for one component size. */
struct Placement
{
    juce::Rectangle<int> contentBounds;
    juce::Rectangle<int> meter, knob, gainSlider;
    juce::Point<float> waveCentre; // in the wave's own coordinates (its bounds are contentBounds)
    float waveRadius = 0.0f;
    juce::Rectangle<float> menuButton;
};

Placement place (int width, int height);

/** The update notice left of the menu button for a text of textWidth pixels
    in the notice's font. Its left edge stays on the canvas, so a long text is
    shortened rather than pushed off it. Empty when there is nothing to place. */
juce::Rectangle<float> updateNoticeBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<float> menuButton,
                                           float textWidth);

/** The settings menu's bounds under the menu button, for a menu panel of
    panelDesignHeight menu units (its margin for the shadow included). */
juce::Rectangle<int> menuBounds (juce::Rectangle<int> contentBounds, juce::Rectangle<float> menuButton,
                                 float panelDesignHeight);

/** The em size of the update notice's font for a canvas of this height. */
float noticeFontSize (juce::Rectangle<int> contentBounds);

/** The weights of the overdrive glow of the background: the blend towards the
    boost picture and the strength of the two vignettes. */
struct OverdriveGlow
{
    float overdriveBlend = 0.0f;
    float blueVignetteAmount = 0.0f;
    float violetVignetteAmount = 0.0f;
};

/** The glow for a mix (the knob's value, 0 to 125): none up to 100, growing
    through the boost zone. */
OverdriveGlow overdriveGlowFor (double mixPercent);
} // namespace MainViewLayout
