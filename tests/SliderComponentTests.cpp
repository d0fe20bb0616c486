/*
 * Checks a vertical gain slider with synthetic mouse events and with pixels painted into images.
 * The GainSlider fixture sizes the slider to its default size and wraps press, drag, release and
 * double-click, so every drag event reports the press point as its origin. HeardValues records the
 * values the slider reports through its callback, and the tests count those reports.
 * SliderGeometry works out from the slider's own value positions where the track, thumb and value
 * text lie. Clicks and pixel checks then aim at the spots the painting uses, at any size.
 */
#include "ControlsTestSupport.h"
#include "controls/SliderComponent.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::EntryEnd;
using testing_support::HeardValues;
using testing_support::mouseEventAt;

// Range -12 to 12, reset value 0 and step 0.1, as the tests rely on: entries clamp to ±12 and
// resets land on 0. There are five scale marks, each with a value, a label and a flag.
SliderComponent::Options gainOptions()
{
    return { -12.0f, 12.0f, 0.0f, 0.1f, "Output",
             { { 12.0f, "+12", true }, { 6.0f, "+6", false }, { 0.0f, "0", true }, { -6.0f, "-6", false }, { -12.0f, "-12", true } } };
}

// The default editor shows the slider 391 x 571 of 1068 design units tall at 572 pixels.
const juce::Point<int> defaultSliderSize { 209, 306 };

/** Where the slider's parts lie, from the framework slider's value positions. */
struct SliderGeometry
{
    // yTop comes from the top value (12) and yBottom from the bottom value (-12). Every other
    // offset is multiplied by scale, so it grows with the track's length.
    explicit SliderGeometry (const juce::Slider& slider)
        : yTop (slider.getPositionOfValue (12.0)),
          yBottom (slider.getPositionOfValue (-12.0)),
          length (yBottom - yTop),
          scale (length / 480.0f),
          trackX (((float) slider.getWidth() - 170.0f * scale) / 2.0f + 119.0f * scale),
          thumbRadius (length / 30.0f),
          valueTextX (trackX + thumbRadius + 8.0f * scale)
    {
    }

    // Members are initialised in declaration order, and each one here uses only those declared
    // before it, such as length from yTop and yBottom and valueTextX from trackX and thumbRadius;
    // reordering this line would read unset values.
    float yTop, yBottom, length, scale, trackX, thumbRadius, valueTextX;
};

struct GainSlider : ::testing::Test
{
    GainSlider() { slider.setSize (defaultSliderSize.x, defaultSliderSize.y); }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Kept so that later drags and the release report this point as the mouse-down position.
        pressedAt = at;
        slider.mouseDown (mouseEventAt (slider, at, mods, at));
    }

    void dragTo (juce::Point<float> at)
    {
        slider.mouseDrag (mouseEventAt (slider, at, juce::ModifierKeys::leftButtonModifier, pressedAt));
    }

    // Released at the press point with no buttons held.
    void release() { slider.mouseUp (mouseEventAt (slider, pressedAt, {}, pressedAt)); }

    void doubleClick (juce::Point<float> at)
    {
        const auto left = juce::ModifierKeys::leftButtonModifier;
        // Events arrive in the order of a real double-click: down, up, a second down, the
        // double-click callback, then up.
        press (at);
        release();
        slider.mouseDown (mouseEventAt (slider, at, left, at, 0.0, 2));
        slider.mouseDoubleClick (mouseEventAt (slider, at, left, at, 0.0, 2));
        release();
    }

    juce::Point<float> onValueText() const
    {
        const SliderGeometry geometry (slider);
        // Ten pixels into the value text, at the height of the current value.
        return { geometry.valueTextX + 10.0f, slider.getPositionOfValue (slider.getValue()) };
    }

    SliderComponent slider { tvui::Palette {}, gainOptions() };
    // Declared after slider, so it is built after the slider it listens to.
    HeardValues heard { slider };
    juce::Point<float> pressedAt;
};

TEST_F (GainSlider, ShowsWholeDecibelsWithASignAboveZero)
{
    // Values round to whole decibels, and only results above zero get a plus: 0.6 shows "+1",
    // while -0.4 shows "0", not "-0".
    const std::pair<double, const char*> cases[] {
        { 0.0, "0 dB" }, { 0.4, "0 dB" }, { 0.6, "+1 dB" }, { -12.0, "-12 dB" }, { 3.0, "+3 dB" }, { -0.4, "0 dB" }, { -0.6, "-1 dB" }
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (slider.getTextFromValue (value), text) << value;
}

TEST_F (GainSlider, ShiftPressAndADoubleClickOffTheTextReset)
{
    const SliderGeometry geometry (slider);
    const auto trackAt6 = juce::Point<float> (geometry.trackX, slider.getPositionOfValue (6.0));

    slider.setValue (6.0, juce::dontSendNotification);
    press (trackAt6, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    // With shift held, moving 40 pixels up does not start a drag.
    dragTo (trackAt6.translated (0.0f, -40.0f)); // starts no drag
    release();
    EXPECT_EQ (slider.getValue(), 0.0); // exactly: the step is the decimal 0.1
    // The reset is reported exactly once, through the callback.
    EXPECT_EQ (heard.byCallback, std::vector<double> { 0.0 });

    // The track at the value 6, and the scale near the left edge at the same height.
    const juce::Point<float> offTheText[] { trackAt6, { 10.0f, slider.getPositionOfValue (6.0) } }; // the track, the scale

    for (const auto at : offTheText)
    {
        slider.setValue (6.0, juce::dontSendNotification);
        doubleClick (at);
        EXPECT_EQ (slider.getValue(), 0.0);
        // A double-click away from the text resets the value and opens no editor.
        EXPECT_EQ (testing_support::findValueEditor (slider), nullptr);
    }
}

TEST_F (GainSlider, PressesRightOfTheThumbAreLeftForTheValueText)
{
    const SliderGeometry geometry (slider);
    // Four pixels right of the thumb's edge. A press there still moves the value to 6, but one
    // pixel further right a press and drag leave it at 6.
    const auto line = geometry.trackX + geometry.thumbRadius + 4.0f;

    press ({ line, slider.getPositionOfValue (6.0) });
    release();
    EXPECT_NEAR (slider.getValue(), 6.0, 0.05);

    press ({ line + 1.0f, slider.getPositionOfValue (-6.0) });
    dragTo ({ line + 1.0f, slider.getPositionOfValue (-8.0) });
    release();
    EXPECT_NEAR (slider.getValue(), 6.0, 0.05);
}

TEST_F (GainSlider, ADoubleClickOnTheTextEditsTheRoundedValue)
{
    slider.setValue (6.4, juce::dontSendNotification);
    doubleClick (onValueText());

    auto* editor = testing_support::findValueEditor (slider);
    ASSERT_NE (editor, nullptr);
    // 6.4 is offered as "6", with all of it selected, so typing replaces it.
    EXPECT_EQ (editor->getText(), "6");
    EXPECT_EQ (editor->getHighlightedText(), "6");
    // Opening the editor leaves the value unrounded.
    EXPECT_NEAR (slider.getValue(), 6.4, 1.0e-9);
}

TEST_F (GainSlider, CommitsClampedEntriesAndEscapeKeepsTheValue)
{
    // Out-of-range entries clamp to ±12, the empty and unreadable entries give 0, focus loss
    // commits like Return, and Escape keeps 3.
    const testing_support::ValueEntry entries[] {
        { "20", EntryEnd::returnKey, 12 },
        { "-20", EntryEnd::returnKey, -12 },
        { "", EntryEnd::returnKey, 0 },
        { "2.5", EntryEnd::focusLoss, 2.5 },
        { "abc", EntryEnd::returnKey, 0 },
        { "9", EntryEnd::escapeKey, 3 },
    };

    for (const auto& c : entries)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        slider.setValue (3.0, juce::dontSendNotification);
        doubleClick (onValueText());
        // Cleared after the double-click, so only the commit is counted.
        heard.clear();

        testing_support::typeIntoValueEditor (slider, c.typed, c.end);

        EXPECT_EQ (testing_support::findValueEditor (slider), nullptr);
        EXPECT_NEAR (slider.getValue(), c.value, 1.0e-9);
        EXPECT_EQ (heard.byCallback.size(), c.end == EntryEnd::escapeKey ? 0u : 1u);
    }
}

TEST_F (GainSlider, APressWhileEditingCommitsAndStartsNoDrag)
{
    slider.setValue (3.0, juce::dontSendNotification);
    doubleClick (onValueText());
    // Typed but not committed; the press below must commit it.
    testing_support::findValueEditor (slider)->insertTextAtCaret ("-5");

    const SliderGeometry geometry (slider);
    press ({ geometry.trackX, slider.getPositionOfValue (9.0) });
    dragTo ({ geometry.trackX, slider.getPositionOfValue (10.0) });
    release();

    EXPECT_EQ (testing_support::findValueEditor (slider), nullptr);
    EXPECT_NEAR (slider.getValue(), -5.0, 1.0e-9);
    // The commit is the only value reported; the drag adds none.
    EXPECT_EQ (heard.byCallback.size(), 1u);
}

TEST_F (GainSlider, ACtrlDragMovesATenthAsFar)
{
    // A lambda, because the thumb moves with the value and has to be found again each time.
    const auto thumb = [this] { return juce::Point<float> (SliderGeometry (slider).trackX, slider.getPositionOfValue (slider.getValue())); };

    auto at = thumb();
    press (at);
    dragTo (at - juce::Point<float> (0.0f, 5.0f));
    release();
    const auto fivePixelsUp = slider.getValue();
    EXPECT_GT (fivePixelsUp, 0.0);

    slider.setValue (0.0, juce::dontSendNotification);
    at = thumb();
    press (at);
    const auto fine = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);
    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS. Fifty pixels with it must
    // land exactly where five plain pixels did.
    slider.mouseDrag (mouseEventAt (slider, at - juce::Point<float> (0.0f, 50.0f), fine, at));
    release();
    EXPECT_EQ (slider.getValue(), fivePixelsUp);
}

TEST (GainSliderLayout, LeavesRoomAboveAndBelowTheValueRegion)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> sliderBounds;
    };

    // The slider keeps a margin above and a larger one below: at 209 x 306 it starts at y 8 and is
    // 255 tall, leaving 43 pixels below. The zero size stays empty.
    const Case cases[] {
        { 209, 306, { 0, 8, 209, 255 } },
        { 418, 612, { 0, 17, 418, 508 } },
        { 92, 134, { 0, 4, 92, 111 } }, // at the smallest editor
        { 20, 5, { 0, 0, 20, 4 } },
        { 0, 0, { 0, 0, 0, 0 } },
    };

    SliderComponent slider { tvui::Palette {}, gainOptions() };
    SliderComponent::SliderLAF lookAndFeel;

    for (const auto& c : cases)
    {
        slider.setSize (c.width, c.height);
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.width << " x " << c.height;
        // The framework's text box is never given room.
        EXPECT_TRUE (layout.textBoxBounds.isEmpty());
    }
}

//==============================================================================
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    // Clipped to the image, so boxes that run past its edge count only the pixels that exist.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += testing_support::isNear (image.getPixelAt (x, y), colour, 40) ? 1 : 0;

    return count;
}

TEST (GainSliderPainting, ThumbFillAndTextFollowTheValueAtBothSizes)
{
    const tvui::Palette palette;

    for (const auto scale : { 1, 2 })
    {
        SliderComponent slider { palette, gainOptions() };
        slider.setSize (scale * defaultSliderSize.x, scale * defaultSliderSize.y);
        const SliderGeometry geometry (slider);
        // Coordinates are floored, so the sample is taken from the pixel that contains the point.
        const auto pixel = [] (const juce::Image& image, float x, float y)
        { return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)); };

        for (const auto value : { -12.0, 0.0, 12.0 })
        {
            SCOPED_TRACE (juce::String (scale) + "x, value " + juce::String (value));
            slider.setValue (value, juce::dontSendNotification);
            const auto image = testing_support::paintOwnPixels (slider);
            const auto y = slider.getPositionOfValue (value);
            const auto r = geometry.thumbRadius;

            // 0.6 radius below the thumb's centre is violet at every value, even at -12, where no
            // fill lies below.
            EXPECT_TRUE (testing_support::isNear (pixel (image, geometry.trackX, y + 0.6f * r), palette.violet0));

            if (value < 12.0) // unfilled track above the thumb
            {
                EXPECT_TRUE (testing_support::isNear (pixel (image, geometry.trackX, y - r - 3.0f), palette.blue3));
            }

            if (value > -12.0) // filled track below it
            {
                EXPECT_TRUE (testing_support::isNear (pixel (image, geometry.trackX, y + r + 3.0f), palette.violet0));
            }

            // A band 8% of the track length tall, centred on the thumb's height and running from
            // the value text to the right edge.
            const auto textBox = juce::Rectangle<float> (geometry.valueTextX, y - 0.04f * geometry.length,
                                                         (float) slider.getWidth() - geometry.valueTextX, 0.08f * geometry.length);
            EXPECT_GT (countPixelsNear (image, textBox.toNearestInt(), palette.blue7), 10);
        }
    }
}

TEST_F (GainSlider, HidesOnlyTheValueTextWhileEditing)
{
    const tvui::Palette palette;
    const SliderGeometry geometry (slider);
    const auto y = slider.getPositionOfValue (0.0);
    const auto textBox = juce::Rectangle<float> (geometry.valueTextX, y - 0.04f * geometry.length,
                                                 (float) slider.getWidth() - geometry.valueTextX, 0.08f * geometry.length)
                             .toNearestInt();
    // Below the bottom of the track, where the caption lies.
    const auto captionBox = juce::Rectangle<float> (geometry.trackX - 60.0f * geometry.scale, geometry.yBottom + geometry.thumbRadius + 24.0f * geometry.scale,
                                                    120.0f * geometry.scale, 0.0875f * geometry.length)
                                .toNearestInt();
    // Everything left of the track, where the scale is drawn.
    const auto scaleBox = juce::Rectangle<int> (0, 0, juce::roundToInt (geometry.trackX - geometry.thumbRadius), slider.getHeight());

    doubleClick (onValueText());
    ASSERT_NE (testing_support::findValueEditor (slider), nullptr);
    const auto image = testing_support::paintOwnPixels (slider);

    // While the editor is open, the value text is gone but the caption and scale are still drawn.
    EXPECT_EQ (countPixelsNear (image, textBox, palette.blue7), 0);
    EXPECT_GT (countPixelsNear (image, captionBox, palette.blue6), 10);
    EXPECT_GT (countPixelsNear (image, scaleBox, palette.blue6), 10);
}

TEST (GainSliderPainting, ASizeOfZeroPaintsNothing)
{
    SliderComponent slider { tvui::Palette {}, gainOptions() };
    // A new slider has not been given a size yet, so it must paint nothing.
    EXPECT_TRUE (testing_support::isBlank (testing_support::paintOwnPixels (slider)));

    slider.setSize (0, 0);
    EXPECT_TRUE (testing_support::isBlank (testing_support::paintOwnPixels (slider)));
}

TEST (GainSliderPainting, RendersShadowsOnlyForNewShapes)
{
    SliderComponent slider { tvui::Palette {}, gainOptions() };
    slider.setSize (defaultSliderSize.x, defaultSliderSize.y);
    testing_support::paintOwnPixels (slider);
    EXPECT_EQ (slider.getShadowBuildCount(), 3); // the value fill, the thumb, the grip

    testing_support::paintOwnPixels (slider);
    // Painting the same shapes again builds no shadows, so they are reused.
    EXPECT_EQ (slider.getShadowBuildCount(), 3);

    slider.setValue (4.0, juce::dontSendNotification); // only the fill changes shape; the thumb moves
    testing_support::paintOwnPixels (slider);
    testing_support::paintOwnPixels (slider);
    // A single rebuild covers two paints after the change.
    EXPECT_EQ (slider.getShadowBuildCount(), 4);
}
} // namespace
