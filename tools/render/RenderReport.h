#pragma once

#include "RenderTimeline.h"

#include <juce_graphics/juce_graphics.h>

/** The picture of a render over time, in the product's palette and type:
    input and output level, the detected pitch with its confidence and the
    fundamental the harmonic stage followed, then the depth of every cut as a
    lane (the four harmonics, the shelf, presence and resonance). Drawn in
    software from a design size, so the same render gives the same picture. */
namespace RenderReport
{
constexpr int designWidth = 1200, designHeight = 744;

/** How many columns of a timeline the picture shows at scale: one per pixel. */
int columnsAt (float scale);

/** Where the pitch lane lies in design units, and the height in it of a
    frequency (a logarithmic axis). */
juce::Rectangle<float> pitchLane();
float pitchY (float hz);

/** The report at scale (pixels per design unit), titled by a line that names
    the input and a line of the settings. */
juce::Image draw (const RenderTimeline&, const juce::String& title, const juce::String& details, float scale);
} // namespace RenderReport
