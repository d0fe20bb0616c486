#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Blends the stroke of a closed polyline, thickness pixels wide and centred
    on it, into an RGB image's pixels within area, leaving out the pixels of
    leftOut (all in the image's pixels).

    Made for strokes a few pixels wide along a flattened smooth curve, whose
    joints turn by small angles: each pixel is drawn by the one segment whose
    stretch (between the bisectors of its two joints, which makes the joints
    mitered) holds its centre, and covered by the part of a pixel-wide box
    across the segment's line that the stroke overlaps. So the pixels across
    any stretch add up to the stroke's thickness, and no pixel is drawn twice.
    A single pixel goes through the same pixel blend as JUCE's fills, and
    one pixel's result does not depend on area: a stroke drawn in pieces
    equals one drawn whole.

    Points that repeat the one before them (the last counts as before the
    first) are passed over. */
void blendThinStroke (const juce::Image::BitmapData& rgbPixels, const std::vector<juce::Point<float>>& closedPolyline,
                      float thickness, juce::Colour colour, juce::Rectangle<int> area, juce::Rectangle<int> leftOut) noexcept;
