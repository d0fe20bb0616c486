/*
 * Checks that Styles paints nothing for a window's resize corner, whether its corner drawing is
 * called directly in each hover and drag state or a ResizableCornerComponent paints itself. It
 * also checks that toggle buttons, combo boxes and text buttons render pixel for pixel as they do
 * under juce::LookAndFeel_V4. Each check paints into an image and tests it with isBlank or
 * samePixels. The same drawing is first done with a stock LookAndFeel_V4 and must not be blank, so
 * a blank result from Styles means it drew nothing, not that the test failed to draw.
 */
#include "support/ControlsTestSupport.h"
#include "theme/Styles.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::isBlank;
using testing_support::samePixels;

// Paints into a 20x20 ARGB image that starts fully transparent, because the last constructor
// argument clears it, so any pixel the corner draws makes the image non-blank.
juce::Image paintCorner (juce::ResizableWindow::LookAndFeelMethods& lookAndFeel, bool isMouseOver, bool isMouseDragging)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    lookAndFeel.drawCornerResizer (g, 20, 20, isMouseOver, isMouseDragging);
    return image;
}

juce::Image snapshot (juce::Component& component, juce::LookAndFeel& lookAndFeel)
{
    // The look-and-feel is detached again before returning, so the component does not keep a
    // pointer to a look-and-feel that the test destroys first.
    component.setLookAndFeel (&lookAndFeel);
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    component.setLookAndFeel (nullptr);
    return image;
}

// Every pairing of hover and drag, including dragging while the pointer is not over the corner.
const std::pair<bool, bool> cornerStates[] = { { false, false }, { true, false }, { true, true }, { false, true } };

TEST (Styles, DrawsNoResizeCornerInAnyState)
{
    Styles styles;
    juce::LookAndFeel_V4 reference;

    for (const auto& [isMouseOver, isMouseDragging] : cornerStates)
    {
        // The reference draws grip lines, so a blank corner is not an artefact of the test.
        EXPECT_FALSE (isBlank (paintCorner (reference, isMouseOver, isMouseDragging)));
        EXPECT_TRUE (isBlank (paintCorner (styles, isMouseOver, isMouseDragging)));
    }
}

TEST (Styles, TheResizableCornerComponentPaintsNothing)
{
    Styles styles;
    juce::LookAndFeel_V4 reference;
    juce::ComponentBoundsConstrainer constrainer;
    juce::Component window;
    juce::ResizableCornerComponent corner (&window, &constrainer);
    corner.setBounds (0, 0, 16, 16);

    EXPECT_FALSE (isBlank (snapshot (corner, reference)));
    EXPECT_TRUE (isBlank (snapshot (corner, styles)));
}

TEST (Styles, StandardWidgetsDrawAsUnderLookAndFeelV4)
{
    Styles styles;
    juce::LookAndFeel_V4 reference;

    juce::ToggleButton toggle ("Toggle");
    toggle.setBounds (0, 0, 120, 28);

    juce::ComboBox combo;
    combo.addItemList ({ "First", "Second" }, 1);
    combo.setBounds (0, 0, 140, 28);

    juce::TextButton button ("Button");
    button.setBounds (0, 0, 100, 28);

    for (const bool on : { false, true })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        // Id 0 clears the selection, so the off pass shows an empty combo box and the on pass
        // shows "Second".
        combo.setSelectedId (on ? 2 : 0, juce::dontSendNotification);

        for (juce::Component* widget : std::initializer_list<juce::Component*> { &toggle, &combo, &button })
        {
            const auto expected = snapshot (*widget, reference);
            EXPECT_FALSE (isBlank (expected));
            EXPECT_TRUE (testing_support::samePixels (snapshot (*widget, styles), expected)) << widget->getName() << " " << on;
        }
    }
}
} // namespace
