#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

/** The editor window's size rules: a fixed aspect ratio within limits, the
    last size remembered in the user settings file. */
namespace WindowSize
{
/** Width over height; the main view's design canvas is 1493 x 1068. */
inline constexpr float aspectRatio = 1.39794f;
inline constexpr int defaultHeight = 572;
inline constexpr int minimumWidth = 349;
inline constexpr int minimumHeight = 250;
inline constexpr int maximumWidth = 1920;
inline constexpr int maximumHeight = 1373;

/** The size a new editor opens at: the stored one when it is within the limits
    and of the right aspect, scaled down by a stored scale factor above 1; else
    the default 800 x 572. The width always follows from the height. */
juce::Rectangle<int> restore (const juce::PropertySet& settings);

/** True for a size worth remembering: within the limits and of the editor's
    aspect. A host that forces another shape must not erase the user's size. */
bool isWorthSaving (int width, int height);

/** Stores width and height (and a scale factor of 1) in the user settings file
    when the size is worth saving. */
void save (int width, int height);
} // namespace WindowSize
