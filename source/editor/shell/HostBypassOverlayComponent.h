#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Dims and greys the whole editor while the host bypasses the plug-in. It
    lets every click through to the main view below and never takes focus. */
class HostBypassOverlayComponent final : public juce::Component
{
public:
    HostBypassOverlayComponent();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostBypassOverlayComponent)
};
