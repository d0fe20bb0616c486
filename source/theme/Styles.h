#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel: JUCE's V4 scheme, except that the window's
    resize corner is invisible (it still resizes when dragged), because the
    main view's own drawing reaches into that corner. */
class Styles final : public juce::LookAndFeel_V4
{
public:
    Styles() = default;
    ~Styles() override = default;

    void drawCornerResizer (juce::Graphics&, int width, int height,
                            bool isMouseOver, bool isMouseDragging) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Styles)
};
