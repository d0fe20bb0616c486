/*
 * Tests KnobComponent's soft stop at 100 %, its fine-adjust drag, its value editor, its angle and
 * glow mappings, and its painting. KnobOnTestClock replaces the knob's time source and fires its
 * timer by hand, so hold and pass timings can be stepped without a message loop. A table of
 * scenarios performs presses, drags, wheel notches, keys, value sets and typed entries one step at
 * a time. After each step the test checks the value, the gate state and the timer, and checks that
 * listeners and the value callback heard the same values, each equal to the value after the step.
 * The pixel tests sample the painted image by angle and by distance from the centre.
 */
#include "support/ControlsTestSupport.h"
#include "controls/KnobComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using testing_support::EntryEnd;
using testing_support::HeardValues;
using testing_support::mouseEventAt;
using GateState = KnobComponent::GateState;

/** The knob on a clock the test moves by hand. */
class KnobOnTestClock final : public KnobComponent
{
public:
    KnobOnTestClock()
        : KnobComponent (tvui::Palette {})
    {
        // A 300 by 300 knob has its centre at 150, 150, which every pointer position in these
        // tests starts from.
        setSize (300, 300);
    }

    /** Moves the clock, firing the timer as its 60 Hz would while it runs. */
    void advanceClock (double ms)
    {
        // advanceClock (40) moves 16, 16 and then 8 ms, firing after each move while the timer
        // runs. A wait therefore ends with a callback at exactly its end time, and a wait of 0
        // does nothing.
        for (auto left = ms; left > 0.0; left -= 16.0)
        {
            // jmin makes the last move partial, so the clock ends exactly ms later.
            nowMs += juce::jmin (left, 16.0);

            // The timer callback is only called while the timer runs, as a real timer would only
            // fire then.
            if (isTimerRunning())
                timerCallback();
        }
    }

    // This is public so wheel events can be stamped with the same time the knob reads.
    double nowMs = 1000.0;

private:
    // The knob reads this clock instead of the system clock.
    double getCurrentTimeMs() const override { return nowMs; }
};

/** A double-click at the knob's centre, with the presses and releases around it. */
void doubleClick (juce::Component& knob)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    knob.mouseDown (mouseEventAt (knob, centre, left, centre));
    knob.mouseUp (mouseEventAt (knob, centre, {}, centre));
    // The second press carries a click count of 2 before the double-click callback, in the order a
    // real double-click arrives.
    knob.mouseDown (mouseEventAt (knob, centre, left, centre, 0.0, 2));
    knob.mouseDoubleClick (mouseEventAt (knob, centre, left, centre, 0.0, 2));
    knob.mouseUp (mouseEventAt (knob, centre, {}, centre, 0.0, 2));
}

// The default editor shows the knob 596 of 1068 design units tall at 572 pixels.
const int defaultKnobSize = juce::roundToInt (596.0f * 572.0f / 1068.0f);

//==============================================================================
// The soft stop, driven step by step. The framework's rotary drag moves the
// value by 125 over 250 pixels, so a pointer moved right by d pixels from the
// press asks for the value at the press plus d / 2.
enum class Action
{
    press,       // left button down at the knob's centre
    shiftPress,  // the same with shift held
    dragTo,      // pointer to the press point plus `amount` pixels to the right
    release,     // button up where the pointer is
    wait,        // the clock moves `amount` ms, the timer firing every 16 ms and at the end while it runs
    wheelUp,     // a wait of `amount` ms, then one wheel notch (one value step)
    softStopOff, // the menu switches the soft stop off
    keyUp,       // a wait of `amount` ms, then the Up key
    notifiedSet, // a value of `amount` set with a notification, as from an assistive tool
    silentSet,   // a value of `amount` set without notification, as automation and presets arrive
    typeValue    // a double-click, then `amount` typed into the value field and Return
};

struct Step
{
    Action action;
    // This holds pixels for dragTo, milliseconds for wait, wheelUp and keyUp, and the value for
    // the two sets and for typeValue. Other actions ignore it.
    double amount;
    double value;    // the value afterwards; everything listeners heard during the step equals it
    GateState state; // afterwards
};

struct Scenario
{
    const char* name;
    double startValue;
    std::vector<Step> steps;
};

// pointerX carries over between steps, so a release happens where the last drag left the pointer;
// each press resets it to the centre.
void perform (KnobOnTestClock& knob, const Step& step, double& pointerX)
{
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // The lambda reads pointerX when it is called, after dragTo has updated it.
    const auto pointer = [&] { return juce::Point<float> ((float) pointerX, centre.y); };

    switch (step.action)
    {
        case Action::press:
            pointerX = centre.x;
            knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
            break;
        case Action::shiftPress:
            pointerX = centre.x;
            knob.mouseDown (mouseEventAt (knob, centre,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier),
                                          centre));
            break;
        case Action::dragTo:
            pointerX = centre.x + step.amount;
            // The centre goes in again as the press point, so the drag distance is measured from
            // the press.
            knob.mouseDrag (mouseEventAt (knob, pointer(), juce::ModifierKeys::leftButtonModifier, centre));
            break;
        case Action::release:
            knob.mouseUp (mouseEventAt (knob, pointer(), {}, centre));
            break;
        case Action::wait:
            knob.advanceClock (step.amount);
            break;
        case Action::wheelUp:
            knob.advanceClock (step.amount);
            // The wheel event is stamped with the test clock's time, so gaps between notches are
            // measured on the same clock as the hold.
            testing_support::turnWheelUp (knob, knob.nowMs);
            break;
        case Action::keyUp:
            knob.advanceClock (step.amount);
            knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
            break;
        case Action::softStopOff:
            knob.setSoftStopEnabled (false);
            break;
        case Action::notifiedSet:
            knob.setValue (step.amount, juce::sendNotificationSync);
            break;
        case Action::silentSet:
            knob.setValue (step.amount, juce::dontSendNotification);
            break;
        case Action::typeValue:
            doubleClick (knob);
            // The typed text is the rounded amount, since the field takes digits only. For
            // example, 100 is typed as "100".
            testing_support::typeIntoValueEditor (knob, juce::String (juce::roundToInt (step.amount)), EntryEnd::returnKey);
            break;
    }
}

TEST (KnobSoftStop, FollowsTheHoldRulesStepByStep)
{
    // These short names keep the rows of the table below readable.
    const auto idle = GateState::idle, holding = GateState::holding, passed = GateState::passed;
    using enum Action;

    // For example, in the first scenario a drag of 30 pixels from 80 asks for 80 + 15 = 95. A drag
    // of 100 pixels asks for 130, but the value stays at 100 while holding. After 100 + 129 ms it
    // is still holding, and one more millisecond makes 230 ms, where it passes to 101. Dragging
    // back from 118 to 60 pixels moves 58 pixels, giving 103 − 29 = 74. With the soft stop off, 80
    // + 50 = 130 is capped at 125.
    const std::vector<Scenario> scenarios {
        { "a drag through 100 is held there, then passes after 230 ms and goes on from the pointer", 80,
          { { press, 0, 80, idle }, { dragTo, 30, 95, idle }, { dragTo, 100, 100, holding },
            { wait, 100, 100, holding }, { dragTo, 110, 100, holding }, { wait, 129, 100, holding },
            { wait, 1, 101, passed }, { dragTo, 114, 101, passed }, { dragTo, 118, 103, passed },
            { dragTo, 60, 74, idle }, { dragTo, 130, 109, idle }, { release, 0, 109, idle } } },
        { "releasing during the hold leaves 100", 80,
          { { press, 0, 80, idle }, { dragTo, 100, 100, holding }, { wait, 100, 100, holding },
            { release, 0, 100, idle }, { wait, 500, 100, idle } } },
        { "back to 100 keeps the hold, 99 ends it and a new push holds again", 80,
          { { press, 0, 80, idle }, { dragTo, 100, 100, holding }, { dragTo, 40, 100, holding },
            { dragTo, 38, 99, idle }, { wait, 300, 99, idle }, { dragTo, 40, 100, idle },
            { dragTo, 50, 100, holding } } },
        { "a drag that starts at exactly 100 is held", 100,
          { { press, 0, 100, idle }, { dragTo, 4, 100, holding } } },
        { "a drag that starts above 100 is never held", 110,
          { { press, 0, 110, idle }, { dragTo, -40, 90, idle }, { dragTo, 20, 120, idle },
            { dragTo, -30, 95, idle }, { dragTo, 30, 125, idle } } },
        { "a wheel pushing on through 100 for 230 ms passes", 99,
          { { wheelUp, 10, 100, idle }, { wheelUp, 10, 100, holding }, { wheelUp, 200, 100, holding },
            { wait, 30, 100, holding }, { wheelUp, 10, 100, holding }, { wait, 1, 101, passed },
            { wheelUp, 10, 102, passed } } },
        { "a wheel pausing more than 400 ms gives up at 100", 99,
          { { wheelUp, 10, 100, idle }, { wheelUp, 10, 100, holding }, { wait, 400, 100, holding },
            { wait, 1, 100, idle }, { wheelUp, 10, 100, holding }, { wheelUp, 200, 100, holding },
            { wait, 401, 100, idle } } },
        { "keys pushing on through 100 for 230 ms pass, as the wheel does", 99,
          { { keyUp, 10, 100, idle }, { keyUp, 10, 100, holding }, { keyUp, 200, 100, holding },
            { wait, 30, 100, holding }, { keyUp, 10, 100, holding }, { wait, 1, 101, passed },
            { keyUp, 10, 102, passed } } },
        { "keys pausing more than 400 ms give up at 100", 99,
          { { keyUp, 10, 100, idle }, { keyUp, 10, 100, holding }, { wait, 400, 100, holding },
            { wait, 1, 100, idle }, { keyUp, 10, 100, holding }, { keyUp, 200, 100, holding },
            { wait, 401, 100, idle } } },
        { "with the soft stop off values pass", 80,
          { { softStopOff, 0, 80, idle }, { press, 0, 80, idle }, { dragTo, 100, 125, idle } } },
        { "switching the soft stop off releases a hold", 80,
          { { press, 0, 80, idle }, { dragTo, 100, 100, holding }, { softStopOff, 0, 100, idle },
            { dragTo, 110, 125, idle } } },
        { "shift-press sets 0 and starts no drag", 50,
          { { press, 0, 50, idle }, { dragTo, 20, 60, idle }, { release, 0, 60, idle },
            { shiftPress, 0, 0, idle }, { dragTo, 40, 0, idle }, { release, 0, 0, idle } } },
        { "after a release, a change from an assistive tool is not held", 80,
          { { press, 0, 80, idle }, { dragTo, 20, 90, idle }, { release, 0, 90, idle },
            { notifiedSet, 120, 120, idle } } },
        { "after an abandoned wheel hold, a change from an assistive tool is not held", 99,
          { { wheelUp, 10, 100, idle }, { wheelUp, 10, 100, holding }, { wait, 401, 100, idle },
            { notifiedSet, 120, 120, idle } } },
        { "after a wheel gesture below 100, a change from an assistive tool is not held", 50,
          { { wheelUp, 10, 51, idle }, { notifiedSet, 120, 120, idle } } },
        { "after a pass, a value set by the host at or below 100 is held again by the next drag", 80,
          { { press, 0, 80, idle }, { dragTo, 100, 100, holding }, { wait, 230, 101, passed },
            { release, 0, 101, passed }, { silentSet, 90, 90, passed }, { press, 0, 90, idle },
            { dragTo, 40, 100, holding }, { release, 0, 100, idle } } },
        { "after a pass, a typed 100 is held again by the next wheel notch", 80,
          { { press, 0, 80, idle }, { dragTo, 100, 100, holding }, { wait, 230, 101, passed },
            { dragTo, 110, 101, passed }, { dragTo, 128, 110, passed }, { release, 0, 110, passed },
            { typeValue, 100, 100, passed }, { wheelUp, 10, 100, holding }, { wait, 401, 100, idle } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        KnobOnTestClock knob;
        // The start value is set silently and before HeardValues is attached, so the setup is
        // never counted as heard.
        knob.setValue (scenario.startValue, juce::dontSendNotification);
        HeardValues heard (knob);
        auto pointerX = 0.0;

        for (size_t i = 0; i < scenario.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            const auto& step = scenario.steps[i];
            // Clearing before each step makes the checks below cover that step alone.
            heard.clear();
            perform (knob, step, pointerX);

            EXPECT_EQ (knob.getValue(), step.value);
            EXPECT_EQ (knob.getGateState(), step.state);
            // The timer must run exactly while holding, so a wait outside a hold fires no
            // callback.
            EXPECT_EQ (knob.isTimerRunning(), step.state == GateState::holding);
            // Listeners and the value callback must have heard the same values in the same order.
            EXPECT_EQ (heard.byListener, heard.byCallback);

            // Every heard value equals the value at the end of the step. A value asked for during
            // a hold, such as 130, must never be heard.
            for (auto v : heard.byListener)
                EXPECT_EQ (v, step.value);
        }
    }
}

TEST (KnobSoftStop, ValuesSetByTheProgramWithoutNotificationPassFreely)
{
    KnobOnTestClock knob;
    knob.setValue (80.0, juce::dontSendNotification);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));

    // This silent set comes during a press, yet it is neither held at 100 nor puts the gate into a
    // hold.
    knob.setValue (120.0, juce::dontSendNotification);

    EXPECT_EQ (knob.getValue(), 120.0);
    EXPECT_EQ (knob.getGateState(), GateState::idle);
}

TEST (KnobFineAdjust, ACtrlDragMovesATenthAsFarAndSwitchingMidDragNeverJumps)
{
    KnobOnTestClock knob;
    knob.setValue (20.0, juce::dontSendNotification);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto left = juce::ModifierKeys::leftButtonModifier;
    // commandModifier is Ctrl outside macOS and Cmd on macOS.
    const auto fine = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    const auto dragBy = [&] (float dx, juce::ModifierKeys mods)
    {
        knob.mouseDrag (mouseEventAt (knob, centre + juce::Point<float> (dx, 0.0f), mods, centre));
    };

    knob.mouseDown (mouseEventAt (knob, centre, left, centre));
    // Normal speed: 20 pixels give 80 + 10 = 30 after the earlier 20 set silently, so 20 + 10 =
    // 30.
    dragBy (20.0f, left); // half a percent per pixel
    EXPECT_EQ (knob.getValue(), 30.0);
    // The next 20 pixels are fine, at a tenth of the speed, giving 30 + 1 = 31, with no jump when
    // the modifier appears.
    dragBy (40.0f, fine);
    EXPECT_EQ (knob.getValue(), 31.0);
    // Back at normal speed, the next 20 pixels add 10, giving 41.
    dragBy (60.0f, left);
    EXPECT_EQ (knob.getValue(), 41.0);
    // Moving 60 pixels back at fine speed takes 3 off, giving 38.
    dragBy (0.0f, fine);
    EXPECT_EQ (knob.getValue(), 38.0);
    knob.mouseUp (mouseEventAt (knob, centre, {}, centre));
}

//==============================================================================
struct OpenKnobEditor : ::testing::Test
{
    // Members are built before this body runs, so heard is already attached. The test below
    // therefore shows that neither the silent set nor opening the editor notifies anyone.
    OpenKnobEditor()
    {
        knob.setValue (80.0, juce::dontSendNotification);
        doubleClick (knob);
    }

    KnobOnTestClock knob;
    HeardValues heard { knob };
};

TEST_F (OpenKnobEditor, ShowsTheRoundedValueAllSelected)
{
    auto* editor = testing_support::findValueEditor (knob);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "80");
    EXPECT_EQ (editor->getHighlightedText(), "80");
    EXPECT_TRUE (heard.byListener.empty());
}

TEST_F (OpenKnobEditor, CommitsClampedEntriesAndEscapeKeepsTheValue)
{
    // An empty entry commits 0, and 9999 is capped at 125. "-4.5x" keeps only its digits, 45.
    // Losing focus commits the entry, while Escape restores 80 with no callback.
    const testing_support::ValueEntry entries[] {
        { "120", EntryEnd::returnKey, 120 }, // typed values above 100 are not held
        { "", EntryEnd::returnKey, 0 },
        { "9999", EntryEnd::returnKey, 125 },
        { "-4.5x", EntryEnd::returnKey, 45 }, // only digits can be typed
        { "64", EntryEnd::focusLoss, 64 },
        { "12", EntryEnd::escapeKey, 80 },
    };

    for (const auto& c : entries)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        // Each entry starts again from 80 with a freshly opened editor, since the previous entry
        // may have committed another value.
        knob.setValue (80.0, juce::dontSendNotification);
        doubleClick (knob);
        heard.clear();

        testing_support::typeIntoValueEditor (knob, c.typed, c.end);

        EXPECT_EQ (testing_support::findValueEditor (knob), nullptr);
        EXPECT_EQ (knob.getValue(), c.value);
        EXPECT_EQ (knob.getGateState(), GateState::idle);
        // The callback hears the committed value once, and hears nothing after Escape.
        EXPECT_EQ (heard.byCallback, c.end == EntryEnd::escapeKey ? std::vector<double> {} : std::vector<double> { c.value });
    }
}

TEST_F (OpenKnobEditor, APressOnTheKnobCommitsAndStartsNoDrag)
{
    // The text is inserted with no closing key, so only the press on the knob can commit it.
    testing_support::findValueEditor (knob)->insertTextAtCaret ("42");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));
    // Had the press started a drag, 60 pixels would move the value by 30. The value stays at 42,
    // so no drag started.
    knob.mouseDrag (mouseEventAt (knob, centre.translated (60.0f, 0.0f), juce::ModifierKeys::leftButtonModifier, centre));
    knob.mouseUp (mouseEventAt (knob, centre.translated (60.0f, 0.0f), {}, centre));

    EXPECT_EQ (testing_support::findValueEditor (knob), nullptr);
    EXPECT_EQ (knob.getValue(), 42.0);
    EXPECT_EQ (heard.byCallback, std::vector<double> { 42.0 });
}

TEST_F (OpenKnobEditor, HidesThePaintedValueText)
{
    // The text sits on the cap, which is plain blue0 around it.
    const auto capColour = tvui::Palette {}.blue0;
    // The test samples a 60 by 30 box around the knob's centre, where the value text is painted.
    const auto textArea = juce::Rectangle<int> (60, 30).withCentre (knob.getLocalBounds().getCentre());

    const auto countTextPixels = [&]
    {
        const auto image = testing_support::paintOwnPixels (knob);
        int count = 0;

        for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
            for (int x = textArea.getX(); x < textArea.getRight(); ++x)
                count += testing_support::isNear (image.getPixelAt (x, y), capColour, 30) ? 0 : 1;

        return count;
    };

    // While the editor is open, no painted text shows. Closing the editor with Escape brings back
    // more than 50 text pixels.
    EXPECT_EQ (countTextPixels(), 0);
    testing_support::typeIntoValueEditor (knob, "80", EntryEnd::escapeKey);
    EXPECT_GT (countTextPixels(), 50);
}

//==============================================================================
TEST (KnobGeometry, AnglesAndGlowFollowTheValue)
{
    // 100 % points just below 3 o'clock; above it the dot jumps a gap into the boost zone.
    const std::pair<float, float> angles[] { { 0, 1.8319f }, { 100, 6.3490f }, { 101, 6.574884f }, { 125, 7.5921f } };

    // Angles are in radians, and valueToAngle takes a fraction, hence the division by 100. From 0
    // to 100 % the dot turns 4.5171 rad, about 0.0452 per percent. Stepping from 100 to 101 % adds
    // 0.2259 rad, which is the gap into the boost zone.
    for (const auto& [percent, angle] : angles)
        EXPECT_NEAR (KnobComponent::valueToAngle (percent / 100.0f), angle, 1.0e-4f) << percent;

    const std::pair<float, float> glows[] {
        { -50, 0.0f }, { 0, 0.0f }, { 80, 0.23493f }, { 90, 0.50749f }, { 100, 0.78004f }, { 110, 0.93057f },
        { 125, 1.0f }, { 300, 1.0f }
    };

    // The glow is 0 at 0 % and below, and 1 at 125 % and above.
    for (const auto& [percent, glow] : glows)
        EXPECT_NEAR (KnobComponent::glowAmount (percent / 100.0f), glow, 1.0e-4f) << percent;
}

//==============================================================================
struct KnobPixels
{
    explicit KnobPixels (int size) { knob.setSize (size, size); }

    void paintAt (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        image = testing_support::paintOwnPixels (knob);
    }

    /** The pixel at angle (clockwise from 3 o'clock) and distance (a fraction of R) from the centre. */
    juce::Colour at (float angle, float distance) const
    {
        // R is 0.47 of the width. At 300 pixels R is 141 and the centre is 150, so angle 0 at
        // distance 1 samples pixel 291, 150.
        const auto r = 0.47f * (float) knob.getWidth();
        const auto c = (float) knob.getWidth() / 2.0f;
        return image.getPixelAt ((int) std::floor (c + distance * r * std::cos (angle)),
                                 (int) std::floor (c + distance * r * std::sin (angle)));
    }

    KnobComponent knob { tvui::Palette {} };
    juce::Image image;
};

TEST (KnobPainting, DotAndValueArcsShowTheValueAtBothSizes)
{
    const tvui::Palette palette;
    // Both radii are fractions of R: the value arc's track and the dot's distance from the centre.
    constexpr auto trackRadius = 0.82919f;
    constexpr auto dotDistance = 0.53002f;
    const auto angleOf = [] (float percent) { return KnobComponent::valueToAngle (percent / 100.0f); };
    // 6.5325 + 0.5 × 1.0596 = 7.0623 rad, which lies between the angles of 101 % (6.5749) and 125
    // % (7.5921).
    const auto midBoost = 6.5325f + 0.5f * 1.0596f;

    // defaultKnobSize is 596 × 572 / 1068 ≈ 319.2, rounded to 319 pixels, so the sizes tested are
    // 319 and 638.
    for (const auto size : { defaultKnobSize, 2 * defaultKnobSize })
    {
        SCOPED_TRACE (size);
        KnobPixels pixels (size);

        pixels.paintAt (0);
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (0), dotDistance), palette.blue7));
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (50), trackRadius), palette.blue4)); // bare track

        pixels.paintAt (50);
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (45), trackRadius), palette.blue7));
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (55), trackRadius), palette.blue4));

        pixels.paintAt (100);
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (97), trackRadius), palette.blue7));
        EXPECT_TRUE (testing_support::isNear (pixels.at (midBoost, trackRadius), palette.blue6)); // boost zone bare

        pixels.paintAt (101);
        // At 101 % the dot's colour is blended from blue7 towards blue9 by glowAmount (1.01).
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (101), dotDistance),
                                              palette.blue7.interpolatedWith (palette.blue9, KnobComponent::glowAmount (1.01f))));
        EXPECT_TRUE (testing_support::isNear (pixels.at (midBoost, trackRadius), palette.blue6));

        pixels.paintAt (125);
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (125), dotDistance), palette.blue9));
        EXPECT_TRUE (testing_support::isNear (pixels.at (midBoost, trackRadius), palette.blue9));
        EXPECT_TRUE (testing_support::isNear (pixels.at (angleOf (50), trackRadius), palette.blue7));
    }
}

TEST (KnobPainting, ASizeOfZeroPaintsNothing)
{
    KnobComponent knob { tvui::Palette {} };
    knob.setValue (60.0, juce::dontSendNotification);
    // A new component has a size of 0 by 0, so this first check and the explicit setSize (0, 0)
    // below test the same case.
    EXPECT_TRUE (testing_support::isBlank (testing_support::paintOwnPixels (knob)));

    knob.setSize (0, 0);
    EXPECT_TRUE (testing_support::isBlank (testing_support::paintOwnPixels (knob)));
}

TEST (KnobPainting, RendersShadowsOnlyAfterANewSize)
{
    KnobComponent knob { tvui::Palette {} };
    knob.setSize (defaultKnobSize, defaultKnobSize);
    knob.setValue (30.0, juce::dontSendNotification);
    testing_support::paintOwnPixels (knob);
    const auto afterFirstPaint = knob.getShadowBuildCount();
    // The first paint at a new size builds 4 shadows. Repainting, even after the value moves the
    // dot, must build none.
    EXPECT_EQ (afterFirstPaint, 4);

    testing_support::paintOwnPixels (knob);
    knob.setValue (110.0, juce::dontSendNotification); // the dot and its shadows move
    testing_support::paintOwnPixels (knob);
    EXPECT_EQ (knob.getShadowBuildCount(), afterFirstPaint);

    knob.setSize (2 * defaultKnobSize, 2 * defaultKnobSize);
    testing_support::paintOwnPixels (knob);
    // A new size rebuilds every shadow once, doubling the count.
    EXPECT_EQ (knob.getShadowBuildCount(), 2 * afterFirstPaint);
}
} // namespace

TEST (KnobPainting, ItsOpaqueAreaHidesWhatLiesBehindAtEveryValueAndSize)
{
    // 77 adds a small size that is not derived from the default.
    for (const auto size : { defaultKnobSize, 2 * defaultKnobSize, 77 })
        for (const auto value : { 0.0, 100.0, 125.0 })
        {
            KnobPixels pixels (size);
            pixels.paintAt (value);
            // Only whole pixels inside the opaque area are checked, and they must cover more than
            // half the knob's width.
            const auto area = pixels.knob.getOpaqueArea().getLargestIntegerWithin();
            EXPECT_GT (area.getWidth(), size / 2) << "most of the body";

            int seeThrough = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    seeThrough += pixels.image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;

            EXPECT_EQ (seeThrough, 0) << "size " << size << ", value " << value;
        }
}
