#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The keys a parameter control answers: the arrows move it by one step,
    Page Up and Page Down by ten, Home and End to its ends. Returns the value
    the key asks for, or nothing for other keys and for keys with a modifier
    (those belong to focus traversal and the host). */
std::optional<double> valueForKey (const juce::Slider&, const juce::KeyPress&);

/** Fine adjustment for a drag: while Ctrl (Cmd on macOS) is held, the pointer
    counts a tenth as far. The framework slider is handed events at the scaled
    position, so switching the modifier mid-drag never makes the value jump. */
class FineDrag
{
public:
    static constexpr float fineSpeed = 0.1f;

    /** The press that starts the drag; passed on unchanged. */
    juce::MouseEvent start (const juce::MouseEvent&);

    /** A later event of the drag, as the framework slider should see it. */
    juce::MouseEvent follow (const juce::MouseEvent&);

private:
    juce::Point<float> lastPointer, scaledPointer;
};
