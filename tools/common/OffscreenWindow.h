#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A desktop window that no screen shows. Components inside it count as
    showing, so they can hold the keyboard focus and answer screen readers,
    without a display: for tests, and for pictures of the editor with a
    focused control. It never paints; take pictures with the component's own
    snapshot functions. */
class OffscreenWindow final : public juce::Component
{
public:
    /** Holds content (which must outlive the window) and puts itself on the desktop. */
    explicit OffscreenWindow (juce::Component& content);
    ~OffscreenWindow() override;

private:
    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindowToAttachTo) override;

    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (OffscreenWindow)
};
