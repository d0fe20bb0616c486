#pragma once

#include "theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

/** One labelled position of a printed scale. Lists of marks are drawn in list order. */
struct ScaleMark
{
    float value = 0.0f; // in the scale's unit
    juce::String text;
    bool major = false; // a long mark with larger, brighter text
};

/** The label fonts of a scale at one layout, with the em sizes they were made
    at: a label's row is 1.2 em high. */
struct ScaleLabelFonts
{
    juce::Font major { juce::FontOptions() }, minor { juce::FontOptions() };
    float majorEmSize = 0.0f, minorEmSize = 0.0f;
};

/** Draws a mark's text right-aligned against right, in the row centred on y:
    larger and in blue6 for a major mark, smaller and in blue5 for a minor one. */
void drawScaleLabel (juce::Graphics&, const ScaleMark&, float y, float right, const ScaleLabelFonts&,
                     const tvui::Palette&);
