/*
 * Gives ButtonArea its keyboard and screen-reader behaviour. Return and the accessibility actions
 * all go through press(), which runs onPress when it is set. A private handler reports a role
 * chosen from the Kind and, when isOn is set, a checked state read afresh at each query. paint
 * draws only the focus mark set by setFocusMark.
 */
#include "controls/ButtonArea.h"

namespace
{
class ButtonAreaAccessibility final : public juce::AccessibilityHandler
{
public:
    ButtonAreaAccessibility (ButtonArea& area, juce::AccessibilityRole areaRole, juce::AccessibilityActions areaActions)
        : juce::AccessibilityHandler (area, areaRole, std::move (areaActions)),
          button (area)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        auto state = juce::AccessibilityHandler::getCurrentState();

        // Without isOn the area is not reported as checkable at all, whatever its Kind.
        if (button.isOn == nullptr)
            return state;

        state = state.withCheckable();
        return button.isOn() ? state.withChecked() : state;
    }

private:
    ButtonArea& button;
};

juce::AccessibilityRole roleOf (ButtonArea::Kind kind)
{
    switch (kind)
    {
        case ButtonArea::Kind::toggle: return juce::AccessibilityRole::toggleButton;
        case ButtonArea::Kind::link: return juce::AccessibilityRole::hyperlink;
        case ButtonArea::Kind::button: break;
    }

    return juce::AccessibilityRole::button;
}
} // namespace

ButtonArea::ButtonArea (const juce::String& title, Kind areaKind)
    : kind (areaKind)
{
    setTitle (title);
    // Both flags false let every click fall through to the owner beneath, while the keyboard focus
    // still lands here.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
}

void ButtonArea::setFocusMark (juce::Colour colour, float cornerSize, float thickness)
{
    markColour = colour;
    markCorner = cornerSize;
    markThickness = thickness;
    repaint();
}

void ButtonArea::press()
{
    if (onPress != nullptr)
        onPress();
}

bool ButtonArea::keyPressed (const juce::KeyPress& key)
{
    // Any other key returns false, so it travels on to the parent components.
    if (key != juce::KeyPress::returnKey)
        return false;

    press();
    return true;
}

void ButtonArea::paint (juce::Graphics& g)
{
    if (! hasKeyboardFocus (false))
        return;

    g.setColour (markColour);
    // Shrinking by half the thickness keeps the whole stroke inside the bounds: at thickness 2 the
    // outline runs 1 pixel in from each edge, so its outer edge meets the component's edge.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f * markThickness), markCorner, markThickness);
}

std::unique_ptr<juce::AccessibilityHandler> ButtonArea::createAccessibilityHandler()
{
    auto pressAction = [this] { press(); };
    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, pressAction);

    // A toggle gets a second action that runs the same press(), so both requests end in onPress.
    if (kind == Kind::toggle)
        actions.addAction (juce::AccessibilityActionType::toggle, pressAction);

    return std::make_unique<ButtonAreaAccessibility> (*this, roleOf (kind), std::move (actions));
}
