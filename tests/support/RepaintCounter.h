#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** Counts the repaints a component asks for, without a window: JUCE
    invalidates a visible component's cached image on every repaint. Install
    it with setCachedComponentImage, which takes ownership. */
struct RepaintCounter final : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};
} // namespace testing_support
