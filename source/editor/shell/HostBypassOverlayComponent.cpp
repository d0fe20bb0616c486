/*
 * Paints a translucent dark wash and then a grey wash over its bounds, passing all mouse and
 * keyboard input by.
 */
#include "editor/shell/HostBypassOverlayComponent.h"

HostBypassOverlayComponent::HostBypassOverlayComponent()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

void HostBypassOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x33000000));
    g.fillAll (juce::Colour (0x73808080));
}
