#pragma once

#include <juce_graphics/juce_graphics.h>

/** Blends colour into an RGB image's pixels where edgeTable covers them,
    leaving out the pixels of leftOut (in the table's coordinates). The result
    is exactly what JUCE's software renderer gives when it fills the same table
    with the same colour (the same rounding at every pixel), but the runs of
    pixels a table covers evenly are blended many at a time. */
void blendSolidColour (const juce::Image::BitmapData& rgbPixels, const juce::EdgeTable& edgeTable, juce::Colour colour,
                       juce::Rectangle<int> leftOut) noexcept;

/** The same blend, with the pixels beneath read from below (as big as
    rgbPixels, also RGB, and other pixels) and written to rgbPixels: every
    pixel of the table's bounds is written, those it leaves uncovered (or
    leftOut holds) copied as they are. One pass instead of a copy and a
    blend over the same pixels. */
void blendSolidColour (const juce::Image::BitmapData& below, const juce::Image::BitmapData& rgbPixels, const juce::EdgeTable& edgeTable,
                       juce::Colour colour, juce::Rectangle<int> leftOut) noexcept;
