/*
 * Tests DropdownMenuComponent's layout at design size and when scaled, its painted colours, how
 * clicks are routed to its callbacks, and hover tracking. LoggedMenu records every callback as a
 * short string, so the outcome of a click can be compared as text. The menu is built with or
 * without its two knob items, and the test without them shows that the links move up and the panel
 * gets shorter. Pixel checks compare against the fixed colours declared at the top of the file.
 */
#include "support/DisplayTestSupport.h"
#include "displays/DropdownMenuComponent.h"

#include <gtest/gtest.h>

namespace
{
using Menu = DropdownMenuComponent;
using testing_support::mouseEventAt;

// These colours are compared exactly, not within a tolerance, with painted pixels.
const juce::Colour background { 0xfff6f9fe };
const juce::Colour separator { 0xffc8d7f0 };
const juce::Colour accent { 0xff5996ff };
const juce::Colour boxOff { 0xffdae3f3 };
const juce::Colour hover { 0xffeef3fc };

/** The main view's menu at one design pixel per unit, with every callback logged. */
struct LoggedMenu
{
    // 290 by 332 is the panel of 218 by 260 plus a margin of 36 on each side, which gives one
    // design pixel per unit.
    explicit LoggedMenu (int width = 290, int height = 332)
    {
        menu.setSize (width, height);
        menu.onKnobAnimationChanged = [this] (bool on) { log.add ("knob " + juce::String (on ? "on" : "off")); };
        menu.onSoftStopChanged = [this] (bool on) { log.add ("soft stop " + juce::String (on ? "on" : "off")); };
        menu.onAction = [this] (Menu::Action a) { log.add ("action " + juce::String ((int) a)); };
        menu.onDismiss = [this] { log.add ("dismiss"); };
    }

    juce::String clickAt (float x, float y)
    {
        log.clear();
        // Only mouseUp is sent, so each click here is judged on release.
        menu.mouseUp (mouseEventAt (menu, { x, y }));
        return log.joinIntoString (", ");
    }

    // true builds the menu with the two knob items; false, in a test below, leaves the links only.
    Menu menu { true };
    juce::StringArray log;
};

//==============================================================================
TEST (DropdownMenuComponent, LaysOutThePanelItemsSeparatorsAndLabelAtDesignSize)
{
    LoggedMenu fixture;
    const auto& menu = fixture.menu;

    EXPECT_EQ (menu.getDesignHeight(), 260.0f);
    EXPECT_EQ (menu.getPanelBounds(), juce::Rectangle<float> (36, 36, 218, 260));

    const std::pair<const char*, float> expectedItems[] = {
        { "Knob animation", 44 }, { "Soft stop at 100%", 89 }, { "Official website", 146 }, { "User guide", 191 }
    };
    ASSERT_EQ (menu.getItems().size(), std::size (expectedItems));

    for (size_t i = 0; i < std::size (expectedItems); ++i)
    {
        EXPECT_EQ (menu.getItems()[i].text, expectedItems[i].first);
        // Items are 202 by 37 and sit 8 units inside the panel's left edge at 36.
        EXPECT_EQ (menu.getItems()[i].bounds, juce::Rectangle<float> (44, expectedItems[i].second, 202, 37)) << i;
    }

    EXPECT_EQ (menu.getSeparatorBounds()[0], juce::Rectangle<float> (44, 138, 202, 1));
    EXPECT_EQ (menu.getSeparatorBounds()[1], juce::Rectangle<float> (44, 238, 202, 1));
    EXPECT_EQ (menu.getVersionLabelBounds(), juce::Rectangle<float> (52, 256, 175, 18));
    // The macro is a string literal, so the two literals join into one expected text.
    EXPECT_EQ (Menu::getVersionText(), "v" JucePlugin_VersionString) << "the label follows the project's version";
}

TEST (DropdownMenuComponent, WithoutKnobOptionsHoldsTheLinksOnly)
{
    Menu menu (false);
    // The height is the two margins of 36 plus the design height of 158, keeping one pixel per
    // unit.
    menu.setSize (290, 72 + 158);

    EXPECT_EQ (menu.getDesignHeight(), 158.0f);
    ASSERT_EQ (menu.getItems().size(), 2u);
    EXPECT_EQ (menu.getItems()[1].bounds, juce::Rectangle<float> (44, 89, 202, 37));
    // Without knob items, the first separator has empty bounds, and the second moves up to 136.
    EXPECT_TRUE (menu.getSeparatorBounds()[0].isEmpty());
    EXPECT_EQ (menu.getSeparatorBounds()[1], juce::Rectangle<float> (44, 36 + 100, 202, 1));
}

TEST (DropdownMenuComponent, ScalesWithTheHeightAndSitsAtTheTopLeftOfWideBounds)
{
    LoggedMenu doubled (580, 664);
    // At a height of 664 the scale is 2, so both the panel and the items double.
    EXPECT_EQ (doubled.menu.getPanelBounds(), juce::Rectangle<float> (72, 72, 436, 520));
    EXPECT_EQ (doubled.menu.getItems()[3].bounds, juce::Rectangle<float> (88, 382, 404, 74));

    LoggedMenu wide (1000, 332);
    // Extra width does not change the scale; the panel stays at the top left.
    EXPECT_EQ (wide.menu.getPanelBounds(), juce::Rectangle<float> (36, 36, 218, 260));
}

TEST (DropdownMenuComponent, PaintsThePanelSeparatorsAndCheckBoxes)
{
    LoggedMenu fixture;
    // Soft stop is switched off so that an unchecked box can be sampled.
    fixture.menu.setSoftStopEnabled (false);
    const auto image = testing_support::paintOffscreen (fixture.menu);

    EXPECT_EQ (image.getPixelAt (40, 100), background) << "panel left of the items";
    EXPECT_EQ (image.getPixelAt (150, 138), separator);
    EXPECT_EQ (image.getPixelAt (150, 238), separator);
    EXPECT_EQ (image.getPixelAt (150, 137), background) << "separators are one pixel high";
    EXPECT_EQ (image.getPixelAt (225, 57), accent) << "checked box of \"Knob animation\"";
    EXPECT_EQ (image.getPixelAt (225, 102), boxOff) << "unchecked box of \"Soft stop at 100%\"";
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0) << "nothing far out in the margin";
    EXPECT_GT (image.getPixelAt (150, 300).getAlpha(), 0) << "the drop shadow falls below the panel";

    auto accentPixels = 0;

    for (int y = 256; y < 274; ++y)
        for (int x = 52; x < 227; ++x)
            accentPixels += image.getPixelAt (x, y) == accent ? 1 : 0;

    EXPECT_GT (accentPixels, 10) << "the version label";
}

TEST (DropdownMenuComponent, ClicksReachTheRightCallback)
{
    LoggedMenu fixture;

    // Clicks in the margin dismiss the menu. Clicks on separators, gaps, the panel's padding and
    // the version label do nothing. Items react anywhere in their row, including on their icons
    // and boxes.
    const std::pair<juce::Point<float>, const char*> clicks[] = {
        { { 10, 10 }, "dismiss" }, // the margin
        { { 270, 150 }, "dismiss" },
        { { 100, 320 }, "dismiss" },
        { { 100, 138 }, "" }, // a separator
        { { 100, 85 }, "" }, // between two items
        { { 40, 60 }, "" }, // the panel left of an item
        { { 100, 60 }, "knob off" },
        { { 240, 60 }, "knob on" }, // on its check box
        { { 100, 105 }, "soft stop off" },
        { { 100, 160 }, "action 0" },
        { { 230, 205 }, "action 1" }, // on the life-ring icon
        { { 100, 265 }, "" }, // the version label
    };

    for (const auto& [position, expected] : clicks)
        EXPECT_EQ (fixture.clickAt (position.x, position.y), expected) << position.toString();

    // The knob item was toggled off and then on, and soft stop was toggled once to off.
    EXPECT_TRUE (fixture.menu.getItems()[0].checked);
    EXPECT_FALSE (fixture.menu.getItems()[1].checked);
}

TEST (DropdownMenuComponent, ClicksWithoutCallbacksOnlyToggle)
{
    Menu menu (true);
    menu.setSize (290, 332);

    // With no callbacks set, the margin and action clicks have no visible effect, but the knob
    // item still toggles.
    for (const auto& position : { juce::Point<float> (10, 10), { 100, 60 }, { 100, 160 } })
        menu.mouseUp (mouseEventAt (menu, position));

    EXPECT_FALSE (menu.getItems()[0].checked);
}

TEST (DropdownMenuComponent, SettersChangeCheckMarksWithoutCallbacks)
{
    LoggedMenu fixture;
    auto& menu = fixture.menu;

    menu.setSoftStopEnabled (false);
    menu.setKnobAnimationEnabled (false);
    EXPECT_FALSE (menu.getItems()[0].checked);
    EXPECT_FALSE (menu.getItems()[1].checked);
    EXPECT_TRUE (fixture.log.isEmpty());

    // A click then starts from the state the setter left.
    EXPECT_EQ (fixture.clickAt (100, 105), "soft stop on");
}

TEST (DropdownMenuComponent, HoverRepaintsOncePerChangeOfItem)
{
    LoggedMenu fixture;
    auto& menu = fixture.menu;

    const auto moveTo = [&menu] (float x, float y)
    {
        // The count is read before and after each move, so each call returns the repaints that
        // move asked for.
        const auto before = menu.getRepaintRequestCount();
        menu.mouseMove (mouseEventAt (menu, { x, y }));
        return menu.getRepaintRequestCount() - before;
    };

    EXPECT_EQ (moveTo (100, 50), 1);
    EXPECT_EQ (menu.getHoveredIndex(), 0);
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (moveTo (120, 70), 0) << "within the same item";
    EXPECT_EQ (moveTo (120, 95), 1);
    EXPECT_EQ (menu.getHoveredIndex(), 1);
    EXPECT_EQ (moveTo (120, 85), 1) << "off the items";
    EXPECT_EQ (menu.getHoveredIndex(), -1);
    EXPECT_EQ (menu.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // Moving from 85 to 84 stays off the items, so nothing changes and nothing repaints.
    EXPECT_EQ (moveTo (120, 84), 0);

    moveTo (100, 160);
    EXPECT_EQ (testing_support::paintOffscreen (menu).getPixelAt (50, 150), hover) << "the hovered item is highlighted";

    // Leaving the menu clears the hover wherever the exit happens.
    menu.mouseExit (mouseEventAt (menu, { 300, 300 }));
    EXPECT_EQ (menu.getHoveredIndex(), -1);
}
} // namespace
