/*
 * Builds what a screen reader sees of a parameter slider: the slider role with no actions of its
 * own, plus a value interface. The interface reads the current value and the range straight from
 * the slider. Every write goes through applyValue rather than setting the slider directly.
 */
#include "controls/ControlAccessibility.h"

namespace
{
class ControlValue final : public juce::AccessibilityValueInterface
{
public:
    ControlValue (juce::Slider& s, std::function<juce::String (double)> text, std::function<void (double)> apply)
        : slider (s),
          valueText (std::move (text)),
          applyValue (std::move (apply))
    {
    }

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return slider.getValue(); }
    // The spoken text comes from the valueText callback, applied to the slider's current value.
    juce::String getCurrentValueAsString() const override { return valueText (slider.getValue()); }
    void setValue (double newValue) override { applyValue (newValue); }
    // Text that does not parse as a number gives 0 from getDoubleValue, and that 0 is applied like
    // any other value.
    void setValueAsString (const juce::String& newValue) override { applyValue (newValue.getDoubleValue()); }

    AccessibleValueRange getRange() const override
    {
        // The step a reader moves by is the slider's interval. For a range of 0 to 125 with
        // interval 1, each step is 1.
        return { { slider.getMinimum(), slider.getMaximum() }, slider.getInterval() };
    }

private:
    juce::Slider& slider;
    std::function<juce::String (double)> valueText;
    std::function<void (double)> applyValue;
};
} // namespace

ControlAccessibilityHandler::ControlAccessibilityHandler (juce::Slider& slider,
                                                          std::function<juce::String (double)> valueText,
                                                          std::function<void (double)> applyValue)
    : juce::AccessibilityHandler (slider, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                  { std::make_unique<ControlValue> (slider, std::move (valueText), std::move (applyValue)) })
{
}
