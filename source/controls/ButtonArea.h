#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A part of a painted picture that works as a button for the keyboard and
    for screen readers: the menu button, the update notice, the menu's items.
    It lies over the painted part, takes the keyboard focus (Return presses
    it) and draws nothing but the focus mark while it has the focus. The mouse
    passes through it to the owner, which handles clicks as before. */
class ButtonArea final : public juce::Component
{
public:
    enum class Kind
    {
        button,
        toggle,
        link
    };

    ButtonArea (const juce::String& title, Kind);

    /** What a press does: a click's work, from Return or a screen reader. */
    std::function<void()> onPress;

    /** A toggle's state, asked whenever a screen reader looks. */
    std::function<bool()> isOn;

    void setFocusMark (juce::Colour, float cornerSize, float thickness);

    void press();

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const Kind kind;
    juce::Colour markColour;
    float markCorner = 0.0f, markThickness = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonArea)
};
