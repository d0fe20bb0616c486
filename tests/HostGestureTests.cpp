/*
 * Tests that each kind of user change to the mix knob or the gain slider reaches the host as value
 * changes bracketed by one gesture. A listener records the begin, change and end events on one
 * parameter. Before each test the HostGestures fixture sets both parameters to known values, opens
 * the editor in an offscreen window and drops the events recorded so far. The first test runs a
 * table of actions, each on one control, and checks that control's parameter and that the other
 * parameter saw no gesture. The other tests check that closing the editor or hiding a control ends
 * an open gesture, and that editor frames leave a held control alone and take the host's value
 * after its gesture ends.
 */
#include "ControlsTestSupport.h"
#include "TestHelpers.h"
#include "common/OffscreenWindow.h"
#include "editor/AudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <optional>

using namespace testing_support;

namespace
{
/** What a host hears of one parameter: gesture begins and ends and value
    changes, in order. */
class ListeningHost final : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers here and deregisters in the destructor, so the parameter must outlive this object;
    // in the fixture the processor is declared first and is therefore destroyed last.
    explicit ListeningHost (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~ListeningHost() override { parameter.removeListener (this); }

    enum class Event
    {
        begin,
        change,
        end
    };

    // Counts in the order-free sense: a begin, change, end sequence gives 1 for each kind.
    int count (Event kind) const { return (int) std::count (events.begin(), events.end(), kind); }

    /** Empty when every change lies inside a gesture and every gesture that
        began has ended, one at a time; otherwise what went wrong. */
    std::string bracketingFault() const
    {
        // Walks the events once while tracking whether a gesture is open. For begin, change, end,
        // change it returns "a change outside a gesture at event 3". For begin, begin it returns
        // "a second begin at event 1".
        auto open = false;

        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto at = " at event " + std::to_string (i);

            switch (events[i])
            {
                case Event::begin:
                    if (open)
                        return "a second begin" + at;
                    open = true;
                    break;
                case Event::change:
                    if (! open)
                        return "a change outside a gesture" + at;
                    break;
                case Event::end:
                    if (! open)
                        return "an end without a begin" + at;
                    open = false;
                    break;
            }
        }

        // A gesture that begins and never ends is reported without an index, because no single
        // event is at fault.
        return open ? "a gesture left open" : "";
    }

    void clear() { events.clear(); }

private:
    // The parameter index and the value are ignored; only the kind and the order of the callbacks
    // are kept.
    void parameterValueChanged (int, float) override { events.push_back (Event::change); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? Event::begin : Event::end); }

    juce::AudioProcessorParameter& parameter;
    std::vector<Event> events;
};

using Event = ListeningHost::Event;

class HostGestures : public TestWithPrivateSettings
{
public: // the cases' actions drive the fixture

    // The parameters are set before the editor opens so the controls start from 50 and 0. The
    // events are cleared afterwards so each test sees only those of its own actions.
    void SetUp() override
    {
        TestWithPrivateSettings::SetUp();
        setParameter (processor, "eqMix", 50.0f);
        setParameter (processor, "outputGain", 0.0f);
        openEditor();
        mixHost.clear();
        gainHost.clear();
    }

    void TearDown() override
    {
        // The editor is closed before the base teardown so that no window or control is left
        // listening when the settings are restored.
        closeEditor();
        TestWithPrivateSettings::TearDown();
    }

    // The window takes the editor by reference, so the editor must exist first.
    void openEditor()
    {
        editor.emplace (processor, MainViewEnvironment { juce::URL(), nullptr });
        window.emplace (*editor);
    }

    void closeEditor()
    {
        // The window goes before the editor so it never refers to a destroyed editor.
        window.reset();
        editor.reset();
    }

    KnobComponent& knob() { return editor->getMainView()->getKnob(); }
    SliderComponent& slider() { return editor->getMainView()->getGainSlider(); }

    juce::Point<float> knobCentre() { return knob().getLocalBounds().getCentre().toFloat(); }

    /** The slider's thumb, where a press picks it up without moving it. */
    juce::Point<float> thumb()
    {
        auto& s = slider();
        // Length is the pixel distance between the positions of -12 and 12, and scale maps the
        // fixed layout numbers to the slider's current size. For example, positions 240 px apart
        // give a scale of 0.5. The y coordinate is the position of the current value.
        const auto length = s.getPositionOfValue (-12.0) - s.getPositionOfValue (12.0);
        const auto scale = length / 480.0f;
        return { ((float) s.getWidth() - 170.0f * scale) / 2.0f + 119.0f * scale, s.getPositionOfValue (s.getValue()) };
    }

    static void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The press point doubles as the mouse-down position, as a real first press would.
        c.mouseDown (mouseEventAt (c, at, mods, at));
    }

    static void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        // The original press point is passed as the mouse-down position so the control sees the
        // whole distance dragged, not one step.
        c.mouseDrag (mouseEventAt (c, to, juce::ModifierKeys::leftButtonModifier, from));
    }

    static void release (juce::Component& c, juce::Point<float> from, juce::Point<float> at)
    {
        // No modifiers are passed because a real mouse-up carries no button held.
        c.mouseUp (mouseEventAt (c, at, {}, from));
    }

    /** Lets the wheel and the keys rest until their gestures end. */
    void waitForRest()
    {
        // Wheel and key gestures close only after a pause, not on any event, so this polls until
        // both controls report no open gesture.
        ASSERT_TRUE (waitFor ([this] { return ! knob().getUserGesture().isOpen() && ! slider().getUserGesture().isOpen(); }));
    }

    /** The host's value of a parameter, in its own units. */
    float hostValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    AudioProcessor processor;
    // Built after the processor because of declaration order, which they depend on.
    ListeningHost mixHost { *processor.apvts.getParameter ("eqMix") };
    ListeningHost gainHost { *processor.apvts.getParameter ("outputGain") };
    std::optional<AudioProcessorEditor> editor;
    std::optional<OffscreenWindow> window; // so that the editor shows and screen readers reach it
};

TEST_F (HostGestures, EveryKindOfUserChangeReachesTheHostAsOneBracketedGesture)
{
    using Self = HostGestures;
    const juce::KeyPress up (juce::KeyPress::upKey), pageUp (juce::KeyPress::pageUpKey);

    const struct
    {
        const char* name;
        bool onKnob;
        std::function<void (Self&)> act;
        // The number of begins the host should see; only the double-click case expects two.
        int gestures;
    } cases[] = {
        { "knob drag", true, [] (Self& t)
          {
              const auto c = t.knobCentre();
              press (t.knob(), c);
              drag (t.knob(), c, c + juce::Point<float> (20.0f, 0.0f));
              drag (t.knob(), c, c + juce::Point<float> (40.0f, 0.0f));
              release (t.knob(), c, c + juce::Point<float> (40.0f, 0.0f));
          }, 1 },
        { "knob drag held at 100 and let through by the hold timer", true, [] (Self& t)
          {
              // Set without notification so no event is recorded. The 60 px drag then pushes past
              // 100, and waitFor returns only once the value has gone beyond it.
              t.knob().setValue (90.0, juce::dontSendNotification);
              const auto c = t.knobCentre();
              press (t.knob(), c);
              drag (t.knob(), c, c + juce::Point<float> (60.0f, 0.0f));
              ASSERT_TRUE (waitFor ([&] { return t.knob().getValue() > 100.0; }));
              release (t.knob(), c, c + juce::Point<float> (60.0f, 0.0f));
          }, 1 },
        { "slider drag", false, [] (Self& t)
          {
              const auto at = t.thumb();
              press (t.slider(), at);
              drag (t.slider(), at, at - juce::Point<float> (0.0f, 30.0f));
              release (t.slider(), at, at - juce::Point<float> (0.0f, 30.0f));
          }, 1 },
        { "three wheel notches on the knob", true, [] (Self& t)
          {
              for (int i = 1; i <= 3; ++i)
                  turnWheelUp (t.knob(), 100.0 * i);
              t.waitForRest();
          }, 1 },
        { "three wheel notches on the slider", false, [] (Self& t)
          {
              for (int i = 1; i <= 3; ++i)
                  turnWheelUp (t.slider(), 100.0 * i);
              t.waitForRest();
          }, 1 },
        { "keys on the knob", true, [&] (Self& t)
          {
              t.knob().keyPressed (up);
              t.knob().keyPressed (up);
              t.knob().keyPressed (pageUp);
              t.waitForRest();
          }, 1 },
        { "keys on the slider", false, [&] (Self& t)
          {
              t.slider().keyPressed (up);
              t.slider().keyPressed (pageUp);
              t.waitForRest();
          }, 1 },
        { "a value typed into the knob", true, [] (Self& t)
          {
              t.knob().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              typeIntoValueEditor (t.knob(), "120", EntryEnd::returnKey);
          }, 1 },
        { "a value typed into the slider", false, [] (Self& t)
          {
              t.slider().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              typeIntoValueEditor (t.slider(), "-7", EntryEnd::focusLoss);
          }, 1 },
        { "shift-press resets the knob", true, [] (Self& t)
          {
              const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
              press (t.knob(), t.knobCentre(), shift);
              release (t.knob(), t.knobCentre(), t.knobCentre());
          }, 1 },
        { "a double-click on the track resets the slider", false, [] (Self& t)
          {
              t.slider().setValue (5.0, juce::dontSendNotification);
              const auto at = t.thumb() + juce::Point<float> (0.0f, 40.0f);
              const auto left = juce::ModifierKeys::leftButtonModifier;
              press (t.slider(), at);
              release (t.slider(), at, at);
              // The click count of 2 passed to mouseEventAt makes this press the second of a
              // double-click.
              t.slider().mouseDown (mouseEventAt (t.slider(), at, left, at, 0.0, 2));
              t.slider().mouseDoubleClick (mouseEventAt (t.slider(), at, left, at, 0.0, 2));
              release (t.slider(), at, at);
          }, 2 },
        { "a screen reader sets the knob", true, [] (Self& t)
          {
              t.knob().getAccessibilityHandler()->getValueInterface()->setValue (110.0);
          }, 1 },
    };

    // Control values carry over from case to case, but both hosts are cleared so each case's
    // counts are its own.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixHost.clear();
        gainHost.clear();

        c.act (*this);

        auto& host = c.onKnob ? mixHost : gainHost;
        EXPECT_EQ (host.bracketingFault(), "");
        EXPECT_EQ (host.count (Event::begin), c.gestures);
        // At least one change, so a gesture with no value change would fail.
        EXPECT_GT (host.count (Event::change), 0);
        // A gesture on the other control's parameter would mean the action leaked across controls.
        EXPECT_EQ ((c.onKnob ? gainHost : mixHost).count (Event::begin), 0);
    }
}

TEST_F (HostGestures, AGestureOpenWhenTheEditorClosesOrTheControlGoesIsEnded)
{
    const auto c = knobCentre();
    press (knob(), c);
    drag (knob(), c, c + juce::Point<float> (30.0f, 0.0f));
    // The drag has opened a gesture that has not yet ended.
    EXPECT_EQ (mixHost.count (Event::begin), 1);
    EXPECT_EQ (mixHost.count (Event::end), 0);

    // Closing the editor mid-drag must send the end that the release never did.
    closeEditor();
    EXPECT_EQ (mixHost.bracketingFault(), "");
    EXPECT_EQ (mixHost.count (Event::end), 1);

    openEditor();
    const auto at = thumb();
    press (slider(), at);
    drag (slider(), at, at - juce::Point<float> (0.0f, 20.0f));
    // Hiding the slider mid-drag must end its gesture, which the fault check and the single begin
    // confirm.
    slider().setVisible (false);
    EXPECT_EQ (gainHost.bracketingFault(), "");
    EXPECT_EQ (gainHost.count (Event::begin), 1);
}

TEST_F (HostGestures, MirroringLeavesAHeldControlAloneAndTakesTheHostsValueAfterTheRelease)
{
    // A fake clock starting at 1000 that each frame advances by 16 ms.
    double now = 1000.0;
    const auto frame = [&] { editor->runFrame (now += 0.016); };

    const auto c = knobCentre();
    press (knob(), c);
    drag (knob(), c, c + juce::Point<float> (20.0f, 0.0f)); // 50 + 10
    const auto at = thumb();
    press (slider(), at);
    drag (slider(), at, at - juce::Point<float> (0.0f, 25.0f));
    const auto heldGain = slider().getValue();

    // Automation moves both parameters under the user's hands.
    setParameter (processor, "eqMix", 20.0f);
    setParameter (processor, "outputGain", -9.0f);
    frame();
    frame();
    // The knob stays at the 60 of the drag, because frames must not mirror automation into a held
    // control.
    EXPECT_EQ (knob().getValue(), 60.0);
    EXPECT_EQ (slider().getValue(), heldGain);

    release (knob(), c, c + juce::Point<float> (20.0f, 0.0f));
    frame();
    // Once the knob is released, the next frame takes the host's 20, while the still-held slider
    // keeps its value.
    EXPECT_EQ (knob().getValue(), 20.0);
    EXPECT_EQ (slider().getValue(), heldGain);

    release (slider(), at, at);
    frame();
    // The slider takes -9 only after its own release.
    EXPECT_NEAR (slider().getValue(), -9.0, 1.0e-6);

    // A wheel gesture holds the knob until the wheel has rested.
    turnWheelUp (knob(), 100.0);
    setParameter (processor, "eqMix", 70.0f);
    frame();
    // The 21 is the 20 taken after the release plus the one wheel notch; the automated 70 waits
    // until the wheel has rested.
    EXPECT_EQ (knob().getValue(), 21.0);
    waitForRest();
    frame();
    EXPECT_EQ (knob().getValue(), 70.0);
}
} // namespace
