#pragma once

#include "support/DisplayTestSupport.h"
#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace testing_support
{
/** One notch of a mouse wheel turned away from the user, no button held, at eventTimeMs
    (the framework slider ignores a second wheel event of the same time). */
inline void turnWheelUp (juce::Component& component, double eventTimeMs)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseWheelMove (mouseEventAt (component, centre, {}, centre, eventTimeMs),
                              juce::MouseWheelDetails { 0.0f, 0.02f, false, false, false });
}

/** Everything a slider's listeners and its onValueChange heard. */
struct HeardValues final : private juce::Slider::Listener
{
    explicit HeardValues (juce::Slider& s)
        : slider (s)
    {
        slider.addListener (this);
        slider.onValueChange = [this] { byCallback.push_back (slider.getValue()); };
    }

    ~HeardValues() override { slider.removeListener (this); }

    void clear()
    {
        byListener.clear();
        byCallback.clear();
    }

    juce::Slider& slider;
    std::vector<double> byListener, byCallback;

private:
    void sliderValueChanged (juce::Slider*) override { byListener.push_back (slider.getValue()); }
};

/** The in-place editor a control has open, or null. */
inline juce::TextEditor* findValueEditor (juce::Component& control)
{
    for (auto* child : control.getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;

    return nullptr;
}

enum class EntryEnd
{
    returnKey,
    focusLoss,
    escapeKey
};

/** Text typed into a control's value editor, how the entry ends, and the value it leaves. */
struct ValueEntry
{
    const char* typed;
    EntryEnd end;
    double value;
};

/** Types text into the open editor as a user would (replacing the selection)
    and ends the entry; the editor delivers those keys through the message loop. */
inline void typeIntoValueEditor (juce::Component& control, const juce::String& text, EntryEnd end)
{
    auto* editor = findValueEditor (control);

    if (editor == nullptr)
        return;

    editor->insertTextAtCaret (text);

    switch (end)
    {
        case EntryEnd::returnKey: editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
        case EntryEnd::escapeKey: editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
        case EntryEnd::focusLoss: editor->focusLost (juce::Component::focusChangedByMouseClick); break;
    }

    dispatchPendingMessages();
}

/** The component's own painting (children left out) into a cleared ARGB image of its size (at least 1 x 1). */
inline juce::Image paintOwnPixels (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

/** True when no pixel of image has any alpha. */
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

/** True when every channel of a lies within tolerance of b's. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
} // namespace testing_support
