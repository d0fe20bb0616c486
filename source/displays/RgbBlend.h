#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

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

/** A premultiplied ARGB picture made ready to be blended over RGB pixels many
    at a time: its colour and its alpha laid out as the RGB pixels' bytes, and
    for each row the columns it draws on. Built once for a picture that is
    blended again and again. */
class RgbOverlay
{
public:
    /** Takes a new picture, keeping the storage of the last. */
    void setPicture (const juce::Image& argbPicture);

    /** Blends the picture, its top-left pixel at origin, over rgbPixels within
        area, leaving out the pixels of leftOut (all in rgbPixels'
        coordinates): exactly what JUCE's software renderer gives when it
        draws the picture there, at a whole-pixel offset, over the same pixels. */
    void blendOver (const juce::Image::BitmapData& rgbPixels, juce::Point<int> origin, juce::Rectangle<int> area,
                    juce::Rectangle<int> leftOut = {}) const noexcept;

private:
    int width = 0, height = 0;
    std::vector<juce::uint8> colour, alpha; // three bytes a pixel, row after row
    std::vector<juce::Range<int>> drawnColumns; // for each row, those with a pixel that is not clear
};
