#pragma once

#include "controls/CachedLayer.h"
#include "controls/ControlInput.h"
#include "controls/InPlaceValueEditor.h"
#include "controls/UserGesture.h"
#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"
#include "theme/Shadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The large mix control, 0 to 125 %, where 100 to 125 is a boost zone.

    A drag or wheel gesture that begins at or below 100 is held at exactly 100
    (the soft stop) and the pointer dot shakes; only when the user keeps pushing
    for holdTimeMs does the value pass into the boost zone. The keys step it
    as wheel notches do, and through the same stop. Double-clicking, or
    Return, opens a field for typing the value. Ctrl-drag (Cmd-drag on macOS)
    moves it finely. Paints itself completely, with a ring around it while it
    has the keyboard focus, unless what lies behind it draws its face
    (setFacePaintedBehind). */
class KnobComponent : public juce::Slider,
                      public juce::Timer
{
public:
    enum class GateState
    {
        idle,    // not engaged
        holding, // the value is held at 100 and the dot shakes
        passed   // the hold ran out and the value went above 100
    };

    explicit KnobComponent (const tvui::Palette&);
    ~KnobComponent() override;

    /** Switching off during a hold releases it (the value stays 100). */
    void setSoftStopEnabled (bool on);

    GateState getGateState() const noexcept { return gateState; }

    /** The user's changes as the host should see them grouped. */
    UserGesture& getUserGesture() noexcept { return userGesture; }

    /** The value as a screen reader speaks it, as "100 %". */
    static juce::String spokenValue (double value);

    /** How many times this control's shadows were rendered anew (only after a
        new size, or a new display scale, when it is painted well). */
    int getShadowBuildCount() const noexcept;

    /** Where the dot points for p = value / 100: radians clockwise from 3 o'clock. */
    static float valueToAngle (float p) noexcept;

    /** How far the dot and text have turned from blue7 to blue9 (0..1) for p = value / 100. */
    static float glowAmount (float p) noexcept;

    /** A square within the knob's opaque body, in its own coordinates: what
        lies behind it never shows. */
    juce::Rectangle<float> getOpaqueArea() const noexcept;

    /** The knob's face: its body and cap with their shadows, and the value
        arcs, as a premultiplied ARGB picture, with the place of its top-left
        pixel in the knob's physical pixels. */
    struct Face
    {
        juce::Image picture;
        juce::Point<int> origin;
    };

    /** The face at physicalScale physical pixels per logical pixel, for what
        lies behind the knob to draw as it paints; empty unless that is a
        whole number, where the picture lands on whole pixels, and while the
        value moves (it must be what it was at the last call). The picture
        blended over anything gives what the knob's own painting of the face
        gives, but for the smoothed edges of the value arcs, which may differ
        by a level: the picture lies elsewhere on the pixel grid. */
    Face getFaceAt (float physicalScale);

    /** With this on, whatever lies behind the knob asks for its face
        (getFaceAt) before the knob paints, and draws it when it gets one: the
        knob then paints only its dot, its value and its focus ring. */
    void setFacePaintedBehind (bool);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged() override;
    void timerCallback() override;

protected:
    /** The clock of the soft stop, in milliseconds. */
    virtual double getCurrentTimeMs() const;

private:
    void setGateState (GateState);
    void armGate();
    void endHold();
    void putBackTo100();

    /** A wheel notch or a key step: one step of a gesture that lasts until they rest. */
    void nudge (const std::function<void()>& step);

    void showValueEditor();
    void commitValueEditor();
    void dismissValueEditor();
    void applyTypedValue (double);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Rebuilds the value arcs when the value moved since they were built. */
    void updateValueArcs (double value);

    /** The area the face covers, its shadows included. */
    juce::Rectangle<float> getFaceArea() const noexcept;
    void paintFace (juce::Graphics&, double value);

    tvui::Palette palette;
    tvui::DropShadow bodyShadow;
    tvui::DropShadow capShadow;
    tvui::DropShadow dotShadow;
    tvui::InnerShadow dotInnerShadow;
    juce::Path bodyPath;
    juce::Path capPath;
    juce::Path dotPath;
    juce::Point<float> centre;
    float radius = 0.0f;
    InPlaceValueEditor valueEditor;

    // Strokes outlined once per layout, so painting only fills.
    juce::Path bodyRing, capRing, track, boostTrack;
    // What lies below the value arcs and what covers them change only with the layout.
    CachedLayer bodyLayer, capLayer;
    CachedLayer faceLayer; // both, with the value arcs between them, for getFaceAt
    std::optional<double> faceValue; // the value faceLayer shows
    std::optional<double> valueAtLastAsk, faceHandedOutFor; // of getFaceAt's calls
    bool facePaintedBehind = false;
    juce::Path valueArc, boostArc;
    std::optional<double> valueArcsValue; // the value valueArc and boostArc show
    juce::Font valueFont { juce::FontOptions() };

    bool softStopEnabled = true;
    const float holdTimeMs = 230.0f;
    const float dotShakeIntensity = 1.0f;
    const bool textShakeEnabled = true;
    const float textShakeIntensity = 1.0f;
    const float wheelIdleMs = 400.0f;
    GateState gateState = GateState::idle;
    double gateStartMs = 0.0;
    float shake = 0.0f; // -1..1
    bool ignoreValueChanges = false; // set while the control changes its own value
    bool restartDragPending = false; // the next drag event restarts the drag from the pointer
    bool gateArmed = false;          // the current gesture began at or below 100
    bool mouseIsDown = false;
    double lastWheelMs = 0.0; // of the last wheel notch or key step
    UserGesture userGesture { *this };
    FineDrag fineDrag;
    std::shared_ptr<tvui::EmbeddedFonts> fonts = tvui::EmbeddedFonts::getInstance();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobComponent)
};
