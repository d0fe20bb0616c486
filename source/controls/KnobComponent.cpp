#include "controls/KnobComponent.h"

#include "controls/ControlAccessibility.h"

namespace
{
// Proportions of the outer radius R.
constexpr float radiusPerSize = 0.47f; // R per pixel of the smaller side
constexpr float capRadius = 0.67195f;
constexpr float dotRadius = 0.06434f;
constexpr float dotDistance = 0.53002f;
constexpr float trackRadius = 0.82919f;
constexpr float trackThickness = 0.04289f;
constexpr float valueArcThickness = 0.07148f;
constexpr float ringThickness = 0.01615f;
constexpr float textHeight = 0.52f;

// Angles in radians, clockwise from 3 o'clock.
constexpr float startAngle = 1.8319f;
constexpr float mainSweep = 4.5171f;  // 0 to 100 %
constexpr float boostStart = 6.5325f; // past a gap after 100 %
constexpr float boostSweep = 1.0596f; // 100 to 125 %
constexpr float boostSweepPerUnit = 4.0f * boostSweep;

constexpr float focusRingRadius = 1.04f;
constexpr float focusRingThickness = 0.02f;

constexpr float maxShakeAngle = 0.014f;
constexpr float maxTextShake = 0.0025f; // of R

/** A ring whose outer edge lies at r, as a path to fill. */
juce::Path ringOutline (juce::Point<float> centre, float r, float thickness)
{
    const auto middle = r - 0.5f * thickness;
    juce::Path ellipse;
    ellipse.addEllipse (juce::Rectangle<float> (2.0f * middle, 2.0f * middle).withCentre (centre));

    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, ellipse);
    return outline;
}

/** A round-capped arc of radius r from start over sweep, as a path to fill;
    empty below a visible sweep. */
juce::Path arcOutline (juce::Point<float> centre, float r, float start, float sweep, float thickness)
{
    juce::Path outline;

    if (sweep < 0.001f)
        return outline;

    // addCentredArc counts clockwise from 12 o'clock.
    constexpr auto quarterTurn = juce::MathConstants<float>::halfPi;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, r, r, 0.0f, start + quarterTurn, start + quarterTurn + sweep, true);

    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, arc);
    return outline;
}

juce::Path circle (juce::Point<float> centre, float r)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
    return path;
}
} // namespace

KnobComponent::KnobComponent (const tvui::Palette& colours)
    : palette (colours)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setRange (0.0, 125.0, 1.0);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setValue (0.0, juce::dontSendNotification);
    // Ctrl (Cmd) is the fine-adjust modifier; Alt alone still swaps to velocity dragging.
    setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::altModifier);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    valueEditor.onCommit = [this] (const juce::String& text) { applyTypedValue (text.getDoubleValue()); };
    valueEditor.onDismiss = [this] { repaint(); };
}

KnobComponent::~KnobComponent() = default;

juce::String KnobComponent::spokenValue (double value)
{
    return juce::String (juce::roundToInt (value)) + " %";
}

float KnobComponent::valueToAngle (float p) noexcept
{
    return p <= 1.0f ? startAngle + mainSweep * p
                     : boostStart + (p - 1.0f) * boostSweepPerUnit;
}

float KnobComponent::glowAmount (float p) noexcept
{
    // A logistic curve centred at 90 %, rescaled so that 0 % gives 0 and 125 % gives 1.
    const auto e = std::exp (-12.0f * (juce::jmin (juce::jmax (p, 0.0f), 1.25f) - 0.9f));
    return juce::jlimit (0.0f, 1.0f, (1.0f / (1.0f + e) - 2.0399102e-5f) / 0.9852056f);
}

void KnobComponent::setSoftStopEnabled (bool on)
{
    if (on == softStopEnabled)
        return;

    softStopEnabled = on;

    if (! on && gateState == GateState::holding)
        endHold();
}

int KnobComponent::getShadowBuildCount() const noexcept
{
    return bodyShadow.getBuildCount() + capShadow.getBuildCount() + dotShadow.getBuildCount()
         + dotInnerShadow.getBuildCount();
}

double KnobComponent::getCurrentTimeMs() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

void KnobComponent::setGateState (GateState newState)
{
    gateState = newState;
}

void KnobComponent::armGate()
{
    gateArmed = getValue() <= 100.0;

    // A pass from an earlier gesture may outlive the value it let through when the
    // value was since typed or set by the host; a gesture from 100 or below is held anew.
    if (gateArmed && gateState == GateState::passed)
        setGateState (GateState::idle);
}

void KnobComponent::endHold()
{
    setGateState (GateState::idle);
    shake = 0.0f;
    stopTimer();
    repaint();
}

void KnobComponent::putBackTo100()
{
    const juce::ScopedValueSetter<bool> ownChange (ignoreValueChanges, true);
    setValue (100.0, juce::dontSendNotification);
}

//==============================================================================
void KnobComponent::mouseDown (const juce::MouseEvent& e)
{
    if (valueEditor.isOpen())
    {
        commitValueEditor();
        return;
    }

    if (e.mods.isShiftDown())
    {
        setValue (0.0, juce::sendNotificationSync);
        return;
    }

    armGate();
    mouseIsDown = true;
    userGesture.hold();
    juce::Slider::mouseDown (fineDrag.start (e));
}

void KnobComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! mouseIsDown)
        return;

    const auto event = fineDrag.follow (e);

    if (restartDragPending)
    {
        // The value jumped to 101 under a still pointer: the drag goes on from there.
        restartDragPending = false;
        juce::Slider::mouseDown (event);
    }

    juce::Slider::mouseDrag (event);
}

void KnobComponent::mouseUp (const juce::MouseEvent& e)
{
    if (gateState == GateState::holding)
        endHold();

    restartDragPending = false;
    mouseIsDown = false;
    gateArmed = false; // later changes from assistive tools are not held
    juce::Slider::mouseUp (e);
    userGesture.release();
}

void KnobComponent::nudge (const std::function<void()>& step)
{
    armGate();
    lastWheelMs = getCurrentTimeMs();
    userGesture.nudge();
    step();

    // Each notch or key arms from the value it starts at; between them nothing is held.
    if (! mouseIsDown)
        gateArmed = false;
}

void KnobComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    nudge ([&] { juce::Slider::mouseWheelMove (e, wheel); });
}

bool KnobComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        showValueEditor();
        return true;
    }

    const auto target = valueForKey (*this, key);

    if (! target.has_value())
        return false;

    nudge ([&] { setValue (*target, juce::sendNotificationSync); });
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> KnobComponent::createAccessibilityHandler()
{
    return std::make_unique<ControlAccessibilityHandler> (*this, spokenValue, [this] (double value) { applyTypedValue (value); });
}

void KnobComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    showValueEditor();
}

void KnobComponent::valueChanged()
{
    if (ignoreValueChanges)
        return;

    const auto value = getValue();

    switch (gateState)
    {
        case GateState::passed:
            if (value <= 100.0)
                setGateState (GateState::idle);
            break;

        case GateState::holding:
            if (value > 100.0)
                putBackTo100();
            else if (value <= 99.0)
                endHold();
            break;

        case GateState::idle:
            if (value > 100.0 && gateArmed && softStopEnabled)
            {
                setGateState (GateState::holding);
                gateStartMs = getCurrentTimeMs();
                shake = 0.0f;
                startTimerHz (60);
                // This hook runs before the listeners hear of the change, so they see 100.
                putBackTo100();
            }
            break;
    }
}

void KnobComponent::timerCallback()
{
    const auto now = getCurrentTimeMs();
    const auto elapsed = now - gateStartMs;

    if (! mouseIsDown && now - lastWheelMs > wheelIdleMs)
    {
        // A wheel gesture that paused gives up; the value stays 100.
        endHold();
        return;
    }

    // A wheel gesture counts as pushing on only while its events keep coming:
    // one notch into the stop is held, and then given up, rather than let through.
    const auto pushedLongEnough = mouseIsDown || lastWheelMs - gateStartMs >= holdTimeMs;

    if (elapsed >= holdTimeMs && pushedLongEnough)
    {
        setGateState (GateState::passed);
        shake = 0.0f;
        restartDragPending = true;
        gateArmed = false;
        stopTimer();

        const juce::ScopedValueSetter<bool> ownChange (ignoreValueChanges, true);
        setValue (101.0, juce::sendNotificationSync);
    }
    else
    {
        // A sine rising from 10 to 15 Hz whose amplitude grows from 0.3 to 1 over the hold.
        const auto q = (float) elapsed / holdTimeMs;
        shake = std::sin ((q * 5.0f + 10.0f) * (float) elapsed * 0.001f * juce::MathConstants<float>::twoPi)
              * (0.7f * q + 0.3f);
    }

    repaint();
}

//==============================================================================
void KnobComponent::showValueEditor()
{
    const auto w = capRadius * radius * 1.4f;
    const auto h = 1.5f * textHeight * radius;
    const auto bounds = juce::Rectangle<float> (centre.x - 0.5f * w, centre.y - 0.5f * h, w, h);

    valueEditor.show (*this,
                      { valueFont, palette.blue7, juce::Justification::centred, 4, "0123456789" },
                      juce::String (juce::roundToInt (getValue())),
                      { juce::roundToInt (bounds.getX()), juce::roundToInt (bounds.getY()),
                        juce::roundToInt (bounds.getWidth()), juce::roundToInt (bounds.getHeight()) });
    repaint();
}

void KnobComponent::commitValueEditor()
{
    valueEditor.commit();
}

void KnobComponent::dismissValueEditor()
{
    valueEditor.dismiss();
}

void KnobComponent::applyTypedValue (double value)
{
    {
        // A typed value is meant as typed: it is not held at 100.
        const juce::ScopedValueSetter<bool> ownChange (ignoreValueChanges, true);
        setValue (juce::jlimit (0.0, 125.0, value), juce::sendNotificationSync);
    }

    repaint();
}

//==============================================================================
void KnobComponent::resized()
{
    juce::Slider::resized();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    centre = { 0.5f * w, 0.5f * h };
    radius = radiusPerSize * juce::jmin (w, h);
    const auto r = radius;

    bodyPath = circle (centre, r);
    capPath = circle (centre, capRadius * r);
    dotPath = circle ({}, dotRadius * r);

    bodyRing = ringOutline (centre, r, ringThickness * r);
    capRing = ringOutline (centre, capRadius * r, ringThickness * r);
    track = arcOutline (centre, trackRadius * r, startAngle, mainSweep, trackThickness * r);
    boostTrack = arcOutline (centre, trackRadius * r, boostStart, boostSweep, trackThickness * r);
    valueArcsValue.reset();
    bodyLayer.invalidate();
    capLayer.invalidate();
    faceLayer.invalidate();
    valueAtLastAsk.reset(); // a live resize, like a moving value, would otherwise rebuild the face every frame

    valueFont = fonts->getFont ("Glory-ExtraBold", "Glory", textHeight * r);
    valueFont.setHeight (juce::jmax (textHeight * r, 0.1f));

    const auto size = [r] (float factor) { return (int) (factor * r); };
    bodyShadow.setParameters ({ palette.blue4, size (0.0646f), { 0, size (0.0646f) }, 0 });
    capShadow.setParameters ({ palette.blue3, size (0.0646f), { 0, size (0.0646f) }, 0 });
    dotShadow.setParameters ({ palette.blue3, size (0.01615f), { 0, size (0.01615f) }, 0 });
    dotInnerShadow.setParameters ({ { palette.blue8, size (0.0143f), { 0, size (0.0143f) }, 0 } });
}

juce::Rectangle<float> KnobComponent::getOpaqueArea() const noexcept
{
    // Inside the square inscribed in the body's circle (half-side 0.707 R),
    // clear of the smoothed edge at its corners.
    const auto halfSide = 0.69f * radius;
    return juce::Rectangle<float> (2.0f * halfSide, 2.0f * halfSide).withCentre (centre);
}

void KnobComponent::updateValueArcs (double value)
{
    if (valueArcsValue == value)
        return;

    valueArcsValue = value;
    const auto p = (float) value / 100.0f;
    const auto r = trackRadius * radius;
    const auto thickness = valueArcThickness * radius;

    const auto sweep = p > 1.0f ? mainSweep : mainSweep * p;
    valueArc = sweep > 0.01f ? arcOutline (centre, r, startAngle, sweep, thickness) : juce::Path();

    const auto overSweep = (p - 1.0f) * boostSweepPerUnit;
    boostArc = p > 1.0f && overSweep > 0.01f ? arcOutline (centre, r, boostStart, overSweep, thickness) : juce::Path();
}

namespace
{
/** Room for the drop shadows, which reach about 2.5 times their radius past the path. */
float shadowMarginFor (float radius) noexcept
{
    return 0.25f * radius + 2.0f;
}

/** Whether a picture built at this many physical pixels per logical pixel lands on whole pixels. */
bool landsOnWholePixels (float physicalScale) noexcept
{
    return physicalScale >= 1.0f && juce::exactlyEqual (physicalScale, std::round (physicalScale));
}
} // namespace

juce::Rectangle<float> KnobComponent::getFaceArea() const noexcept
{
    return bodyPath.getBounds().expanded (shadowMarginFor (radius));
}

void KnobComponent::paintFace (juce::Graphics& g, double value)
{
    bodyLayer.draw (g, getFaceArea(), [this] (juce::Graphics& layer)
    {
        bodyShadow.render (layer, bodyPath);
        layer.setColour (palette.blue1);
        layer.fillPath (bodyPath);
        layer.setColour (palette.blue4);
        layer.fillPath (bodyRing);
        layer.fillPath (track);
        layer.setColour (palette.blue6);
        layer.fillPath (boostTrack);
    });

    updateValueArcs (value);
    g.setColour (palette.blue7);
    g.fillPath (valueArc);
    g.setColour (palette.blue9);
    g.fillPath (boostArc);

    capLayer.draw (g, capPath.getBounds().expanded (shadowMarginFor (radius)), [this] (juce::Graphics& layer)
    {
        capShadow.render (layer, capPath);
        layer.setColour (palette.blue0);
        layer.fillPath (capPath);
        layer.setColour (palette.blue4);
        layer.fillPath (capRing);
    });
}

KnobComponent::Face KnobComponent::getFaceAt (float physicalScale)
{
    const auto value = getValue();

    // While the value moves (or the size), the knob paints its face itself,
    // which costs less than a new picture every frame; the face is handed out
    // once the value stays put from one paint to the next.
    const auto resting = valueAtLastAsk == value;
    valueAtLastAsk = value;

    if (radius <= 0.0f || ! landsOnWholePixels (physicalScale) || ! resting)
    {
        faceHandedOutFor.reset();
        return {};
    }

    if (faceValue != value)
    {
        faceLayer.invalidate();
        faceValue = value;
    }

    const auto& picture = faceLayer.update (physicalScale, getFaceArea(), [this, value] (juce::Graphics& g) { paintFace (g, value); });

    // The knob's middle, which the figure's frames leave be, takes the face's pixels too.
    if (faceHandedOutFor != value)
    {
        faceHandedOutFor = value;
        repaint();
    }

    return { picture, faceLayer.getPictureOrigin() };
}

void KnobComponent::setFacePaintedBehind (bool on)
{
    facePaintedBehind = on;
    repaint();
}

void KnobComponent::paint (juce::Graphics& g)
{
    if (radius <= 0.0f)
        return;

    const auto value = getValue();
    const auto p = (float) value / 100.0f;
    const auto glowColour = palette.blue7.interpolatedWith (palette.blue9, glowAmount (p));
    const auto holding = gateState == GateState::holding;

    // What lies behind asks for the face before the knob paints: when it got
    // one for this value, it has drawn it.
    if (! (facePaintedBehind && faceHandedOutFor == value))
        paintFace (g, value);

    // The dot and the value lie on the cap: the figure's repaints around the
    // knob's middle leave them be, and they cost a table of every clipped row.
    const auto capShown = g.clipRegionIntersects (capPath.getBounds().getSmallestIntegerContainer());

    if (capShown)
    {
        const auto angle = valueToAngle (p) + (holding ? shake * maxShakeAngle * dotShakeIntensity : 0.0f);
        const auto distance = dotDistance * radius;
        const juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation (centre.x + distance * std::cos (angle),
                                                            centre.y + distance * std::sin (angle)));
        dotShadow.render (g, dotPath);
        g.setColour (glowColour);
        g.fillPath (dotPath);
        dotInnerShadow.render (g, dotPath);
    }

    if (hasKeyboardFocus (false))
    {
        const auto thickness = juce::jmax (2.0f, focusRingThickness * radius);
        g.setColour (palette.blue7);
        g.drawEllipse (juce::Rectangle<float> (2.0f * focusRingRadius * radius, 2.0f * focusRingRadius * radius)
                           .withCentre (centre), thickness);
    }

    if (! capShown || valueEditor.isOpen())
        return;

    auto textBox = juce::Rectangle<float> (2.0f * capRadius * radius, capRadius * radius).withCentre (centre);

    if (holding && textShakeEnabled)
    {
        const auto jitter = shake * radius * maxTextShake * textShakeIntensity;
        textBox.translate (jitter, 0.7f * jitter);
    }

    g.setColour (glowColour);
    g.setFont (valueFont);
    g.drawText (juce::String (juce::roundToInt (value)), textBox, juce::Justification::centred, false);
}
