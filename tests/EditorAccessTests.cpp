/*
 * Checks how a screen reader and the keyboard meet the editor, which is hosted in a window that
 * shows nowhere. The checks cover each control's accessibility role, title, spoken value, range
 * and actions, and how values set through a handler reach the processor's parameters. They also
 * cover the Tab order with and without the menu and the update notice, and the keys that step,
 * open and close controls and editors. A snapshot check confirms that only the focused element
 * draws a mark. The fixture records every page the view asks to open, so tests compare page texts
 * instead of opening anything.
 */
#include "ControlsTestSupport.h"
#include "TestHelpers.h"
#include "common/OffscreenWindow.h"
#include "editor/AudioProcessorEditor.h"
#include "editor/UserSettings.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace
{
/** An editor in a window that shows nowhere, as a screen reader and the
    keyboard meet it; the web pages it would open are recorded. */
class EditorAccess : public TestWithPrivateSettings
{
protected:
    // The parameters are set before the editor is built, so its controls open on Mix 100 % and
    // Output gain +3.0 dB, the values the first test reads back.
    void SetUp() override
    {
        TestWithPrivateSettings::SetUp();
        setParameter (processor, "eqMix", 100.0f);
        setParameter (processor, "outputGain", 3.0f);
        // The environment's callback receives each page the view would open; it is stored as text
        // so tests can compare it with plain strings.
        editor.emplace (processor, MainViewEnvironment { juce::URL(), [this] (const juce::URL& page) { openedPages.add (page.toString (false)); } });
        window.emplace (*editor);
    }

    // The window was built around *editor, so it is torn down before the editor, and the base
    // fixture goes last.
    void TearDown() override
    {
        window.reset();
        editor.reset();
        TestWithPrivateSettings::TearDown();
    }

    FullUiComponent& view() { return *editor->getMainView(); }

    /** A key as the window delivers it: to the focused component and up
        through its parents, an unused Tab moving the focus on. */
    void pressKey (int keyCode, juce::ModifierKeys mods = {})
    {
        // Sending the key through the peer makes it travel as a real key press would, through the
        // focused component and its parents and on to focus traversal. Pending messages are then
        // dispatched so the key's queued work has run before the next check.
        window->getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        dispatchPendingMessages();
    }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    static juce::AccessibilityHandler& handlerOf (juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();
        EXPECT_NE (handler, nullptr);
        return *handler;
    }

    static juce::String valueText (juce::Component& component)
    {
        return handlerOf (component).getValueInterface()->getCurrentValueAsString();
    }

    AudioProcessor processor;
    std::optional<AudioProcessorEditor> editor;
    std::optional<OffscreenWindow> window;
    juce::StringArray openedPages;
};

// Each case pairs a control with what a screen reader should hear: its role, title, value text and
// whether the value can be changed.
TEST_F (EditorAccess, TheControlsAndTheMeterAreNamedAndSayTheirValues)
{
    using Role = juce::AccessibilityRole;
    auto& meter = view().getMeter();

    const struct
    {
        const char* name;
        juce::Component& component;
        Role role;
        const char* title;
        const char* value;
        bool readOnly;
    } cases[] = {
        { "knob", view().getKnob(), Role::slider, "Mix", "100 %", false },
        { "slider", view().getGainSlider(), Role::slider, "Output gain", "+3.0 dB", false },
        { "meter", meter, Role::staticText, "Output level", "silence", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& handler = handlerOf (c.component);
        EXPECT_EQ (handler.getRole(), c.role);
        EXPECT_EQ (handler.getTitle(), c.title);
        EXPECT_EQ (handler.getValueInterface()->getCurrentValueAsString(), c.value);
        EXPECT_EQ (handler.getValueInterface()->isReadOnly(), c.readOnly);
    }

    // The meter reads "silence" until a peak arrives, and after that speaks it to one decimal:
    // -3.44 becomes "-3.4 dB".
    meter.updateMaxPeak (1, -3.44f);
    EXPECT_EQ (valueText (meter), "-3.4 dB");

    // The knob's accessible range reaches 125, past the soft stop at 100, in whole steps; the gain
    // slider steps by 0.1.
    const auto knobRange = handlerOf (view().getKnob()).getValueInterface()->getRange();
    EXPECT_EQ (knobRange.getMinimumValue(), 0.0);
    EXPECT_EQ (knobRange.getMaximumValue(), 125.0);
    EXPECT_EQ (knobRange.getInterval(), 1.0);
    EXPECT_NEAR (handlerOf (view().getGainSlider()).getValueInterface()->getRange().getInterval(), 0.1, 1.0e-9);

    // Positive gains get a plus sign and every value one decimal; -0.04 rounds to 0.0 and so is
    // spoken without a minus sign.
    const std::pair<double, const char*> gainTexts[] { { -4.5, "-4.5 dB" }, { 0.0, "0.0 dB" }, { 12.0, "+12.0 dB" }, { -0.04, "0.0 dB" } };

    for (const auto& [value, text] : gainTexts)
        EXPECT_EQ (SliderComponent::spokenValue (value), text);
}

// A screen reader may set 120 on the knob, past the soft stop, and both the knob and the parameter
// keep it. A gain of -20 typed as text is held at the slider's lower end, -12.
TEST_F (EditorAccess, AValueSetByAScreenReaderReachesTheParameterPastTheSoftStop)
{
    handlerOf (view().getKnob()).getValueInterface()->setValue (120.0);
    EXPECT_EQ (view().getKnob().getValue(), 120.0);
    EXPECT_EQ (processor.apvts.getRawParameterValue ("eqMix")->load(), 120.0f);

    handlerOf (view().getGainSlider()).getValueInterface()->setValueAsString ("-20");
    EXPECT_EQ (processor.apvts.getRawParameterValue ("outputGain")->load(), -12.0f);
}

TEST_F (EditorAccess, TheMenuButtonItsItemsAndTheUpdateNoticeArePressable)
{
    using Role = juce::AccessibilityRole;
    using Action = juce::AccessibilityActionType;
    auto& button = handlerOf (view().getMenuButtonArea());
    EXPECT_EQ (button.getRole(), Role::button);
    EXPECT_EQ (button.getTitle(), "Settings");

    EXPECT_TRUE (button.getActions().invoke (Action::press));
    ASSERT_TRUE (view().isMenuOpen());

    auto& menu = view().getMenu();
    const struct
    {
        Role role;
        const char* title;
    } items[] = { { Role::toggleButton, "Knob animation" }, { Role::toggleButton, "Soft stop at 100%" },
                  { Role::hyperlink, "Official website" }, { Role::hyperlink, "User guide" } };

    for (size_t i = 0; i < std::size (items); ++i)
    {
        auto& item = handlerOf (menu.getItemArea (i));
        EXPECT_EQ (item.getRole(), items[i].role);
        EXPECT_EQ (item.getTitle(), items[i].title);
        // Both toggle items start checked; the two links report no checked state.
        EXPECT_EQ (item.getCurrentState().isChecked(), items[i].role == Role::toggleButton);
    }

    auto& softStop = handlerOf (menu.getItemArea (1));
    // Toggling the soft stop unchecks it and saves false to the user settings. The lookup's
    // fallback is true, so a setting that was never written fails the check.
    EXPECT_TRUE (softStop.getActions().invoke (Action::toggle));
    EXPECT_FALSE (softStop.getCurrentState().isChecked());
    EXPECT_FALSE (openUserSettings()->getBoolValue ("softStopAt100Enabled", true));

    // Pressing a link records its page and leaves the menu open.
    EXPECT_TRUE (handlerOf (menu.getItemArea (3)).getActions().invoke (Action::press));
    EXPECT_EQ (openedPages, (juce::StringArray { ORAVEL_WEBSITE "/oravel-manual" }));
    EXPECT_TRUE (view().isMenuOpen());

    EXPECT_TRUE (button.getActions().invoke (Action::press));
    EXPECT_FALSE (view().isMenuOpen());

    EXPECT_FALSE (view().getUpdateNoticeArea().isVisible());
    // The notice stays hidden until a check reports a newer version. Its title then names that
    // version, and pressing it records the downloads page after the earlier one.
    view().handleUpdateCheckResult (true, "1.0.8");
    auto& notice = handlerOf (view().getUpdateNoticeArea());
    EXPECT_EQ (notice.getRole(), Role::button);
    EXPECT_EQ (notice.getTitle(), "Update to version 1.0.8");
    EXPECT_TRUE (notice.getActions().invoke (Action::press));
    EXPECT_EQ (openedPages[1], ORAVEL_WEBSITE "/downloads/oravel");
}

// The figure and the bypass overlay carry no handler, so screen readers pass over them.
TEST_F (EditorAccess, TheFigureAndTheBypassOverlayAreLeftToTheEye)
{
    EXPECT_EQ (view().getWave().getAccessibilityHandler(), nullptr);
    EXPECT_EQ (editor->getHostBypassOverlay().getAccessibilityHandler(), nullptr);
}

// Tab cycles knob, slider, button and wraps to the knob; Shift+Tab from the knob wraps back to the
// button.
TEST_F (EditorAccess, TabVisitsTheElementsInOrderAndRoundAgain)
{
    auto& knob = view().getKnob();
    auto& slider = view().getGainSlider();
    auto& button = view().getMenuButtonArea();
    editor->grabKeyboardFocus();

    const auto tab = [this] { pressKey (juce::KeyPress::tabKey); };
    const auto shiftTab = [this] { pressKey (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier); };

    tab();
    EXPECT_EQ (focused(), &knob);
    tab();
    EXPECT_EQ (focused(), &slider);
    tab();
    EXPECT_EQ (focused(), &button);
    tab();
    EXPECT_EQ (focused(), &knob);
    shiftTab();
    EXPECT_EQ (focused(), &button);

    // With the notice shown it comes before the button; an open menu's items follow the button.
    view().handleUpdateCheckResult (true, "1.0.8");
    shiftTab();
    EXPECT_EQ (focused(), &view().getUpdateNoticeArea());
    tab();
    // Return on the button opens the menu and moves the focus onto its first item.
    pressKey (juce::KeyPress::returnKey);
    ASSERT_TRUE (view().isMenuOpen());
    EXPECT_EQ (focused(), &view().getMenu().getItemArea (0));

    for (size_t i = 1; i < 4; ++i)
    {
        tab();
        EXPECT_EQ (focused(), &view().getMenu().getItemArea (i));
    }

    // Tab after the last item wraps to the knob, and Shift+Tab from the knob comes back to that
    // last item.
    tab();
    EXPECT_EQ (focused(), &knob);
    shiftTab();
    EXPECT_EQ (focused(), &view().getMenu().getItemArea (3));

    // Escape closes the menu and hands the focus back to the button that opened it.
    pressKey (juce::KeyPress::escapeKey);
    EXPECT_FALSE (view().isMenuOpen());
    EXPECT_EQ (focused(), &button);
}

TEST_F (EditorAccess, ReturnPressesTheFocusedItem)
{
    view().getMenuButtonArea().grabKeyboardFocus();
    pressKey (juce::KeyPress::returnKey);
    ASSERT_TRUE (view().isMenuOpen());

    // Knob animation starts on, so pressing its item turns it off and hides the wave figure.
    pressKey (juce::KeyPress::returnKey); // "Knob animation"
    EXPECT_FALSE (view().isKnobAnimationOn());
    EXPECT_FALSE (view().getWave().isVisible());

    pressKey (juce::KeyPress::tabKey);
    // Two Tabs move from the first item to the third, the website link.
    pressKey (juce::KeyPress::tabKey);
    pressKey (juce::KeyPress::returnKey); // "Official website"
    EXPECT_EQ (openedPages, (juce::StringArray { ORAVEL_WEBSITE }));
}

TEST_F (EditorAccess, KeysStepTheFocusedControlAndReturnAndEscapeOpenAndCloseItsValueEditor)
{
    auto& knob = view().getKnob();
    auto& slider = view().getGainSlider();
    using Key = juce::KeyPress;

    // Arrow keys move the knob by 1 and the slider by 0.1; Page keys move them by 10 and 1; Home
    // and End jump to the range ends. End on the knob stops at 100 when starting from 50, but
    // reaches 125 when starting from 110, already past the soft stop. From 11.95, Page Up on the
    // slider is clamped to 12.
    const struct
    {
        juce::Slider& control;
        double start;
        int key;
        double expected;
    } cases[] = {
        { knob, 50.0, Key::upKey, 51.0 },         { knob, 50.0, Key::rightKey, 51.0 },
        { knob, 50.0, Key::downKey, 49.0 },       { knob, 50.0, Key::leftKey, 49.0 },
        { knob, 50.0, Key::pageUpKey, 60.0 },     { knob, 50.0, Key::pageDownKey, 40.0 },
        { knob, 50.0, Key::homeKey, 0.0 },        { knob, 110.0, Key::endKey, 125.0 },
        { knob, 50.0, Key::endKey, 100.0 },       // held at the soft stop
        { slider, 0.0, Key::upKey, 0.1 },         { slider, 0.0, Key::downKey, -0.1 },
        { slider, 0.0, Key::pageUpKey, 1.0 },     { slider, 0.0, Key::pageDownKey, -1.0 },
        { slider, 0.0, Key::homeKey, -12.0 },     { slider, 0.0, Key::endKey, 12.0 },
        { slider, 11.95, Key::pageUpKey, 12.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " from " + juce::String (c.start));
        c.control.setValue (c.start, juce::dontSendNotification);
        c.control.grabKeyboardFocus();
        pressKey (c.key);
        EXPECT_NEAR (c.control.getValue(), c.expected, 1.0e-9);
        // The parameter must follow the key too, not only the control's own value.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (&c.control == &knob ? "eqMix" : "outputGain")->load(), c.expected, 1.0e-6);
        // Each case waits until neither control reports an open gesture, so a gesture started by
        // one key does not run on into the next case.
        ASSERT_TRUE (waitFor ([&] { return ! knob.getUserGesture().isOpen() && ! slider.getUserGesture().isOpen(); }));
    }

    // Return opens a value editor that takes the focus. Escape throws away the typed "9", keeps
    // the value at 7 and returns the focus to the control.
    for (auto* control : std::initializer_list<juce::Slider*> { &knob, &slider })
    {
        control->setValue (7.0, juce::sendNotificationSync);
        control->grabKeyboardFocus();
        pressKey (Key::returnKey);
        ASSERT_NE (findValueEditor (*control), nullptr);
        EXPECT_EQ (focused(), findValueEditor (*control));

        findValueEditor (*control)->insertTextAtCaret ("9");
        pressKey (Key::escapeKey);
        EXPECT_EQ (findValueEditor (*control), nullptr);
        EXPECT_EQ (control->getValue(), 7.0);
        EXPECT_EQ (focused(), control);
    }
}

TEST_F (EditorAccess, OnlyTheFocusedElementShowsAMarkInTheThemesColours)
{
    const auto picture = [this] { return editor->createComponentSnapshot (editor->getLocalBounds()); };
    const auto unfocused = picture();
    const tvui::Palette palette;

    auto& knob = view().getKnob();
    knob.grabKeyboardFocus();
    const auto withKnob = picture();
    EXPECT_FALSE (samePixels (unfocused, withKnob));

    // The ring lies just outside the knob's body; above it, clear of the body's shadow.
    const auto radius = 0.47f * (float) juce::jmin (knob.getWidth(), knob.getHeight());
    // For a knob of 100 by 100 at the origin, the radius is 47 and the point is (50, 1): just past
    // the body's edge at 47, on the ring.
    const auto ringPoint = (knob.getBounds().toFloat().getCentre() - juce::Point<float> (0.0f, 1.04f * radius)).roundToInt();
    EXPECT_TRUE (isNear (juce::Colour (withKnob.getPixelAt (ringPoint.x, ringPoint.y)), palette.blue7, 40));
    EXPECT_FALSE (isNear (juce::Colour (unfocused.getPixelAt (ringPoint.x, ringPoint.y)), palette.blue7, 40));

    for (auto* element : std::initializer_list<juce::Component*> { &view().getGainSlider(), &view().getMenuButtonArea() })
    {
        element->grabKeyboardFocus();
        const auto withElement = picture();
        EXPECT_FALSE (samePixels (unfocused, withElement));
        EXPECT_FALSE (samePixels (withKnob, withElement));
    }

    // With the focus on the editor itself, no mark is drawn and the picture matches the unfocused
    // one pixel for pixel.
    editor->grabKeyboardFocus();
    EXPECT_TRUE (samePixels (unfocused, picture()));
}
} // namespace
