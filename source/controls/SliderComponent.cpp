/*
 * Implements the vertical gain fader by letting the framework slider keep the value, range and
 * drag mapping while this code draws everything itself. resized derives the track, thumb, grip,
 * scale lines, fonts and shadow settings from the measured value region, and paint then only fills
 * those paths, rebuilding the value fill just when the value moved. Drags, wheel notches and key
 * steps all report through userGesture: a press holds a gesture until mouseUp, while wheel and
 * keys nudge it. Return or a double-click on the value text opens the in-place editor, whose
 * commit goes through applyTypedValue, as values set by assistive technology also do.
 */
#include "controls/SliderComponent.h"

#include "controls/ControlAccessibility.h"

#include <charconv>

namespace
{
// The design block, in units.
constexpr float designWidth = 170.0f;
// getSliderLayout scales the top and bottom margins by component height over this: at 578 pixels
// they are 16 and 82, leaving 480; at 289 they are 8 and 41, leaving 240.
constexpr float designHeight = 578.0f;
constexpr float designTrackLength = 480.0f;
constexpr float designTop = 16.0f;    // above the value region
constexpr float designBottom = 82.0f; // below it, for the caption
constexpr float designTrackX = 119.0f;
constexpr float designLabelX = 73.0f;

// Proportions of the value region's length L.
constexpr float valueTextSize = 0.06325f;
constexpr float captionSize = 0.074375f;
constexpr float captionHeight = 0.0875f;
constexpr float markLength = 0.0458333f;
constexpr float markThickness = 0.004375f;

// In design units.
constexpr float majorMarkSize = 35.7f;
constexpr float minorMarkSize = 29.4f;

/** The decimal a float was written as (0.1f gives 0.1, not 0.100000001490116):
    widened bit for bit, a float step would carry its error into every snapped
    value, and a reset to 0 would give 1.8e-7. */
double asWritten (float value)
{
    // to_chars writes the shortest decimal that reads back as the same float, so 0.1f becomes the
    // characters 0.1, which are then parsed as a double.
    char digits[32];
    const auto end = std::to_chars (std::begin (digits), std::end (digits), value).ptr;
    return juce::String (digits, (size_t) (end - digits)).getDoubleValue();
}

/** Presses this far right of the thumb's edge, in pixels, are over the value text. */
constexpr float pressMargin = 4.0f;
} // namespace

// Left empty so the look-and-feel draws nothing; paint draws the track and thumb.
void SliderComponent::SliderLAF::drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float,
                                                   juce::Slider::SliderStyle, juce::Slider&)
{
}

juce::Slider::SliderLayout SliderComponent::SliderLAF::getSliderLayout (juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    // Margins are rounded to whole pixels because the layout bounds are integers.
    const auto top = juce::roundToInt (designTop * (float) h / designHeight);
    const auto bottom = juce::roundToInt (designBottom * (float) h / designHeight);

    juce::Slider::SliderLayout layout;
    // The inner and outer jmax keep the height from going negative on a very short component: at a
    // height of 0 both margins round to 0 and the region is empty, which resized then sees as a
    // track length of 0.
    layout.sliderBounds = { 0, top, w, juce::jmax (0, juce::jmax (0, h - top) - bottom) };
    return layout;
}

SliderComponent::SliderComponent (const tvui::Palette& colours, Options sliderOptions)
    : palette (colours),
      options (std::move (sliderOptions))
{
    // The destructor sets the look-and-feel back to nullptr before this member is destroyed, so
    // the slider never points at a dead object.
    setLookAndFeel (&lookAndFeel);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Range ends and step pass through asWritten, so snapped values and the default are the
    // decimals written in Options.
    setRange (asWritten (options.minimum), asWritten (options.maximum), asWritten (options.interval));
    setValue (asWritten (options.defaultValue), juce::dontSendNotification);
    // Ctrl (Cmd) is the fine-adjust modifier; Alt alone still swaps to velocity dragging.
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::altModifier);
    setWantsKeyboardFocus (true);
    // Tab navigation can still give focus, but a click does not take it.
    setMouseClickGrabsKeyboardFocus (false);

    // Text that does not parse as a number gives 0, which applyTypedValue then clamps into the
    // range.
    valueEditor.onCommit = [this] (const juce::String& text) { applyTypedValue (text.getDoubleValue()); };
    valueEditor.onDismiss = [this] { repaint(); };
}

SliderComponent::~SliderComponent()
{
    setLookAndFeel (nullptr);
}

int SliderComponent::getShadowBuildCount() const noexcept
{
    return fillShadow.getBuildCount() + thumbInnerShadows.getBuildCount() + gripInnerShadow.getBuildCount();
}

juce::String SliderComponent::getTextFromValue (double value)
{
    // Rounds to whole dB; a negative value brings its own minus sign: 2.6 gives "+3 dB", -0.4
    // gives "0 dB".
    const auto decibels = juce::roundToInt ((float) value);
    return (decibels > 0 ? "+" : "") + juce::String (decibels) + " dB";
}

juce::String SliderComponent::spokenValue (double value)
{
    // Rounding to tenths first means -0.04 becomes 0 and is spoken "0.0 dB", not with a sign; 2.96
    // becomes 30 tenths, "+3.0 dB".
    const auto tenths = juce::roundToInt (value * 10.0);
    return (tenths > 0 ? "+" : "") + juce::String (tenths / 10.0, 1) + " dB";
}

float SliderComponent::getDesignScale() const noexcept
{
    // Pixels per design unit: a track length of 240 gives 0.5.
    return trackLength / designTrackLength;
}

float SliderComponent::getThumbRadius() const noexcept
{
    // At a track length of 480 the thumb radius is 16 pixels.
    return trackLength / 30.0f;
}

juce::Rectangle<float> SliderComponent::getValueTextBox() const
{
    // The box starts 8 design units right of the thumb's edge, is centred on the value's height
    // and runs to the component's right edge.
    const auto x = trackX + getThumbRadius() + 8.0f * getDesignScale();
    const auto height = 1.2f * valueTextSize * trackLength;
    const auto y = getPositionOfValue (getValue()) - 0.5f * height;
    return { x, y, (float) getWidth() - x, height };
}

//==============================================================================
void SliderComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press while the editor is open only commits it; no drag starts.
    if (valueEditor.isOpen())
    {
        commitValueEditor();
        return;
    }

    if (e.mods.isShiftDown())
    {
        setValue (asWritten (options.defaultValue), juce::sendNotificationSync);
        return;
    }

    // A press over the value text is left for the double-click that edits it.
    dragging = trackLength > 0.0f && e.position.x <= trackX + getThumbRadius() + pressMargin;

    // The gesture is held until mouseUp releases it, and the press reaches the framework slider
    // through fineDrag, as each later drag event does.
    if (dragging)
    {
        userGesture.hold();
        juce::Slider::mouseDown (fineDrag.start (e));
    }
}

void SliderComponent::mouseDrag (const juce::MouseEvent& e)
{
    // After a press over the value text, drags do nothing.
    if (dragging)
        juce::Slider::mouseDrag (fineDrag.follow (e));
}

void SliderComponent::mouseUp (const juce::MouseEvent& e)
{
    // Released on every mouseUp; release returns early when no gesture is open.
    dragging = false;
    juce::Slider::mouseUp (e);
    userGesture.release();
}

void SliderComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A nudge while a drag holds the gesture leaves it held.
    userGesture.nudge();
    juce::Slider::mouseWheelMove (e, wheel);
}

bool SliderComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        // Before layout Return opens nothing, but it is still consumed.
        if (trackLength > 0.0f)
            showValueEditor();

        return true;
    }

    const auto target = valueForKey (*this, key);

    // Keys valueForKey does not handle return false, so they pass on to other components.
    if (! target.has_value())
        return false;

    userGesture.nudge();
    setValue (*target, juce::sendNotificationSync);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> SliderComponent::createAccessibilityHandler()
{
    // Values set by assistive technology go through applyTypedValue and are clamped like typed
    // ones.
    return std::make_unique<ControlAccessibilityHandler> (*this, spokenValue, [this] (double value) { applyTypedValue (value); });
}

void SliderComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The hit area reaches margin left of the text box, margin above and below, and out to the
    // component's right edge; a double-click anywhere else resets to the default.
    const auto margin = 4.0f * getDesignScale();
    const auto hitArea = getValueTextBox().withLeft (getValueTextBox().getX() - margin)
                                          .expanded (0.0f, margin)
                                          .withRight ((float) getWidth());

    if (trackLength > 0.0f && hitArea.contains (e.position))
        showValueEditor();
    else
        setValue (asWritten (options.defaultValue), juce::sendNotificationSync);
}

void SliderComponent::valueChanged()
{
    // Every change repaints, since paint reads the value afresh.
    repaint();
}

//==============================================================================
void SliderComponent::showValueEditor()
{
    const auto s = getDesignScale();
    // The field is 1.3 times the value text box's height and 80 design units wide, centred on the
    // value's position, and starts with the whole dB shown.
    const auto height = valueTextSize * trackLength * 1.2f * 1.3f;
    const auto x = trackX + getThumbRadius() + 8.0f * s;
    const auto y = getPositionOfValue (getValue()) - 0.5f * height;

    valueEditor.show (*this,
                      { valueFont, palette.blue7, juce::Justification::centredLeft, 6, "-0123456789." },
                      juce::String (juce::roundToInt ((float) getValue())),
                      { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (80.0f * s), juce::roundToInt (height) });
    repaint();
}

void SliderComponent::commitValueEditor()
{
    valueEditor.commit();
}

void SliderComponent::dismissValueEditor()
{
    valueEditor.dismiss();
}

void SliderComponent::applyTypedValue (double value)
{
    // A typed value outside the range lands on the nearer end; repaint is needed because
    // valueChanged does not run when the value stays the same, and the value text must reappear
    // once the editor closes.
    setValue (juce::jlimit (getMinimum(), getMaximum(), value), juce::sendNotificationSync);
    repaint();
}

//==============================================================================
void SliderComponent::resized()
{
    // The base class runs first so getPositionOfValue uses the layout from getSliderLayout.
    juce::Slider::resized();

    const auto yTop = getPositionOfValue (options.maximum);
    const auto yBottom = getPositionOfValue (options.minimum);
    trackLength = yBottom - yTop;
    // Cleared so the next paint rebuilds the fill for the new geometry.
    valueFillValue.reset();

    if (trackLength <= 0.0f)
        return;

    const auto length = trackLength;
    const auto s = getDesignScale();
    // The design block is centred horizontally: a width of 340 at scale 1 gives left 85 and trackX
    // 204.
    const auto left = ((float) getWidth() - designWidth * s) / 2.0f;
    trackX = left + designTrackX * s;

    const auto thumbRadius = getThumbRadius();
    thumbPath.clear();
    // Built around the origin; paint translates it to the value's position.
    thumbPath.addEllipse (-thumbRadius, -thumbRadius, 2.0f * thumbRadius, 2.0f * thumbRadius);
    gripPath.clear();
    // At a track length of 480 the grip is 12 by 4 pixels with corners of radius 2.
    gripPath.addRoundedRectangle (juce::Rectangle<float> (0.025f * length, length / 120.0f).withCentre ({}),
                                  length / 240.0f);

    const auto trackWidth = length / 120.0f;
    // At a track length of 480 the track is 4 pixels wide and extends 8 pixels past each end of
    // the value region.
    const auto overhang = length / 60.0f;
    trackPath.clear();
    trackPath.addRoundedRectangle (trackX - 0.5f * trackWidth, yTop - overhang, trackWidth,
                                   yBottom - yTop + 2.0f * overhang, 0.5f * trackWidth);

    const auto labelX = left + designLabelX * s;
    scaleLines.clear();

    for (const auto& mark : options.marks)
    {
        const auto y = getPositionOfValue (mark.value);
        scaleLines.addLineSegment ({ labelX, y, labelX + markLength * length, y },
                                   juce::jmax (0.5f, markThickness * length));
    }

    labelFonts = { fonts->getFont ("Rubik-Regular", "Rubik", majorMarkSize * s),
                   fonts->getFont ("Rubik-Regular", "Rubik", minorMarkSize * s), majorMarkSize * s, minorMarkSize * s };
    valueFont = fonts->getFont ("Rubik-Medium", "Rubik", valueTextSize * length);
    captionFont = fonts->getFont ("Rubik-Regular", "Rubik", captionSize * length);

    // size clamps to 0 and offset truncates toward zero, so at scale 0.3 a factor of 2 gives 0 for
    // both.
    const auto size = [s] (float factor) { return juce::jmax (0, (int) (factor * s)); };
    const auto offset = [s] (float factor) { return (int) (factor * s); };
    fillShadow.setParameters ({ palette.blue4, size (4.0f), { 0, offset (4.0f) }, 0 });
    thumbInnerShadows.setParameters ({ { palette.violet1, size (2.0f), { offset (2.0f), 0 }, 0 },
                                       { palette.violet1, size (2.0f), { 0, offset (-2.0f) }, 0 },
                                       { palette.violet1, size (2.0f), { offset (-2.0f), 0 }, 0 },
                                       { palette.violet1, size (2.0f), { 0, offset (2.0f) }, 0 } });
    gripInnerShadow.setParameters ({ { palette.blue3, size (1.0f), { 0, offset (-1.0f) }, 0 } });
}

void SliderComponent::updateValueFill (double value)
{
    // Skips the rebuild while the value is unchanged; resized clears valueFillValue to force one.
    if (valueFillValue == value)
        return;

    valueFillValue = value;
    valueFill.clear();

    const auto trackWidth = trackLength / 120.0f;
    // The fill's bottom matches the track's overhang, so at the minimum it still covers that
    // 8-pixel rounded end at a track length of 480.
    const auto yBottom = getPositionOfValue (options.minimum) + trackLength / 60.0f;
    const auto yValue = getPositionOfValue (value);

    if (yBottom - yValue > 0.0f)
        valueFill.addRoundedRectangle (trackX - 0.5f * trackWidth, yValue, trackWidth, yBottom - yValue,
                                       0.5f * trackWidth);
}

void SliderComponent::paint (juce::Graphics& g)
{
    // Nothing is drawn before a layout gives the track a length.
    if (trackLength <= 0.0f)
        return;

    const auto value = getValue();
    const auto yValue = getPositionOfValue (value);
    const auto s = getDesignScale();

    // Later fills cover earlier ones: track, value fill, thumb and grip, focus ring, then scale
    // and text.
    g.setColour (palette.blue3);
    g.fillPath (trackPath);

    updateValueFill (value);
    fillShadow.render (g, valueFill);
    g.setColour (palette.violet0);
    g.fillPath (valueFill);

    {
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation (trackX, yValue));
        g.setColour (palette.violet0);
        g.fillPath (thumbPath);
        thumbInnerShadows.render (g, thumbPath);
        g.setColour (palette.blue0);
        g.fillPath (gripPath);
        gripInnerShadow.render (g, gripPath);
    }

    if (hasKeyboardFocus (false))
    {
        // Clipped: at the ends the thumb reaches the component's edge, and a mark
        // painted past it would be left behind when the thumb moves on.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (getLocalBounds());
        // The ring is at least 2 pixels thick however small the scale.
        const auto ringRadius = getThumbRadius() + 5.0f * s; // clear of the value text
        g.setColour (palette.blue7);
        g.drawEllipse (juce::Rectangle<float> (2.0f * ringRadius, 2.0f * ringRadius).withCentre ({ trackX, yValue }),
                       juce::jmax (2.0f, 2.5f * s));
    }

    // Same label position as resized computes for the mark lines.
    const auto labelX = ((float) getWidth() - designWidth * s) / 2.0f + designLabelX * s;

    for (const auto& mark : options.marks)
        drawScaleLabel (g, mark, getPositionOfValue (mark.value), labelX - 4.0f * s, labelFonts, palette);

    g.setColour (palette.blue6);
    g.fillPath (scaleLines);

    // The text is hidden while the editor is open so the two do not overlap.
    if (! valueEditor.isOpen())
    {
        g.setColour (palette.blue7);
        g.setFont (valueFont);
        g.drawText (getTextFromValue (value), getValueTextBox(), juce::Justification::centredLeft, false);
    }

    const auto yBottom = getPositionOfValue (options.minimum);
    g.setColour (palette.blue6);
    g.setFont (captionFont);
    // The caption is centred on the track, 120 design units wide, starting 24 units below the
    // thumb's lowest edge.
    g.drawText (options.label, juce::Rectangle<float> (trackX - 60.0f * s, yBottom + getThumbRadius() + 24.0f * s,
                                                       120.0f * s, captionHeight * trackLength),
                juce::Justification::centred, false);
}
