#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What a screen reader finds of a parameter control: a slider with the
    control's title, its value in the words the control uses, its range and
    step. A value set through it is applied as a typed value would be. */
class ControlAccessibilityHandler final : public juce::AccessibilityHandler
{
public:
    ControlAccessibilityHandler (juce::Slider&,
                                 std::function<juce::String (double)> valueText,
                                 std::function<void (double)> applyValue);
};
