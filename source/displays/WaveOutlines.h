#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One cubic Bézier segment of an outline; it starts where the previous one ends. */
struct CubicSegment
{
    juce::Point<float> control1, control2, end;
};

/** A closed outline in unit coordinates around the origin: it starts at start,
    runs once around the origin counter-clockwise (from +x towards +y), and its
    last segment ends at start. */
struct WaveOutline
{
    juce::Point<float> start;
    std::vector<CubicSegment> segments;
};

/** The designed outlines of the background figure's three layers: smooth (the
    two control points at every joint are collinear with it), irregular blobs
    whose end points stay within a band around the unit circle; layer 2 traces
    layer 1 closely. */
const std::vector<WaveOutline>& getFigureOutlines();
