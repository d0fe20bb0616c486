/*
 * Maps keys on a slider to target values, and rescales drag positions for fine adjustment.
 */
#include "controls/ControlInput.h"

std::optional<double> valueForKey (const juce::Slider& slider, const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return std::nullopt;

    const auto value = slider.getValue();
    const auto step = slider.getInterval();
    const auto code = key.getKeyCode();

    // Results are not limited to the range here: at value 120 with step 1, Page Up gives 130.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        return value + step;
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        return value - step;
    if (code == juce::KeyPress::pageUpKey)
        return value + 10.0 * step;
    if (code == juce::KeyPress::pageDownKey)
        return value - 10.0 * step;
    if (code == juce::KeyPress::homeKey)
        return slider.getMinimum();
    if (code == juce::KeyPress::endKey)
        return slider.getMaximum();

    return std::nullopt;
}

juce::MouseEvent FineDrag::start (const juce::MouseEvent& e)
{
    lastPointer = scaledPointer = e.position;
    return e;
}

juce::MouseEvent FineDrag::follow (const juce::MouseEvent& e)
{
    const auto speed = e.mods.isCommandDown() ? fineSpeed : 1.0f;
    // scaledPointer collects scaled moves. A 20-pixel move with Cmd held adds 2, and one without
    // adds 20, so switching mid-drag carries on from the scaled point.
    scaledPointer += (e.position - lastPointer) * speed;
    lastPointer = e.position;
    return e.withNewPosition (scaledPointer);
}
