/*
 * Draws one scale mark's label in its major or minor font and palette colour, right-aligned
 * against right.
 */
#include "theme/ScaleMark.h"

void drawScaleLabel (juce::Graphics& g, const ScaleMark& mark, float y, float right, const ScaleLabelFonts& fonts,
                     const tvui::Palette& palette)
{
    const auto emSize = mark.major ? fonts.majorEmSize : fonts.minorEmSize;

    g.setFont (mark.major ? fonts.major : fonts.minor);
    g.setColour (mark.major ? palette.blue6 : palette.blue5);
    // The row starts 0.6 em above y, so y is its centre: with an em size of 10 and y at 50, the
    // row spans 44 to 56.
    g.drawText (mark.text, juce::Rectangle<float> (0.0f, y - 0.6f * emSize, right, 1.2f * emSize),
                juce::Justification::centredRight, false);
}
