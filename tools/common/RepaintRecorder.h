#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Records the repaints a component asks for, without a window: JUCE
    invalidates a visible component's cached image on every repaint of it or
    of a visible child. Install it with setCachedComponentImage, which takes
    ownership. The tests count the requests; the benchmarks paint only the
    area they asked for, as a window would. */
struct RepaintRecorder final : public juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        ++count;
        area.add (component.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& rectangle) override
    {
        ++count;
        area.add (rectangle);
        return true;
    }

    void releaseResources() override {}

    juce::Component& component;
    int count = 0;
    juce::RectangleList<int> area; // in the component's coordinates; the user clears it
};
