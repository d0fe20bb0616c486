#pragma once

#include <juce_core/juce_core.h>

/** One labelled position of a printed scale. Lists of marks are drawn in list order. */
struct ScaleMark
{
    float value = 0.0f; // in the scale's unit
    juce::String text;
    bool major = false; // a long mark with larger, brighter text
};
