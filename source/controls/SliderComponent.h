#pragma once

#include "controls/ControlInput.h"
#include "controls/InPlaceValueEditor.h"
#include "controls/UserGesture.h"
#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"
#include "theme/ScaleMark.h"
#include "theme/Shadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

/** The vertical output-gain fader: a rounded track filled from the bottom up to
    the value, a round thumb with a grip bar, a printed scale on the left, the
    value as text right of the thumb and a caption below. Shift-press and a
    double-click away from the value text reset it; a double-click on the text
    opens a field for typing the value, as Return does. The keys step it;
    Ctrl-drag (Cmd-drag on macOS) moves it finely. While it has the keyboard
    focus a ring surrounds the thumb.

    Everything is drawn in proportion to a design 170 x 578 units whose value
    region is 480 units long, starts 16 units from the top and leaves 82 below. */
class SliderComponent : public juce::Slider
{
public:
    struct Options
    {
        float minimum = 0.0f;
        float maximum = 1.0f;
        float defaultValue = 0.0f; // restored by shift-press and by double-click
        float interval = 0.0f;
        juce::String label;        // caption under the track
        std::vector<ScaleMark> marks;
    };

    /** Places the framework slider's value region and leaves all drawing to the component. */
    class SliderLAF final : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    SliderComponent (const tvui::Palette&, Options);
    ~SliderComponent() override;

    /** How many times this control's shadows were rendered anew: after a new
        size or display scale, and for the value fill when the value moved. */
    int getShadowBuildCount() const noexcept;

    /** The value as shown: a whole number of dB with a sign above 0, as "+3 dB". */
    juce::String getTextFromValue (double value) override;

    /** The value as a screen reader speaks it, to the tenth that a key step
        moves: "+3.0 dB". */
    static juce::String spokenValue (double value);

    /** The user's changes as the host should see them grouped. */
    UserGesture& getUserGesture() noexcept { return userGesture; }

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

private:
    float getDesignScale() const noexcept;
    float getThumbRadius() const noexcept;
    juce::Rectangle<float> getValueTextBox() const;

    void showValueEditor();
    void commitValueEditor();
    void dismissValueEditor();
    void applyTypedValue (double);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Rebuilds the value fill when the value moved since it was built. */
    void updateValueFill (double value);

    SliderLAF lookAndFeel;
    tvui::Palette palette;
    Options options;
    tvui::DropShadow fillShadow;
    tvui::InnerShadow thumbInnerShadows;
    tvui::InnerShadow gripInnerShadow;
    juce::Path thumbPath;
    juce::Path gripPath;
    float trackLength = 0.0f; // of the value region, in pixels; 0 until laid out
    float trackX = 0.0f;      // of the track's centre line
    InPlaceValueEditor valueEditor;
    UserGesture userGesture { *this };
    FineDrag fineDrag;
    bool dragging = false; // a press on the track or thumb is held
    std::shared_ptr<tvui::EmbeddedFonts> fonts = tvui::EmbeddedFonts::getInstance();

    // Prepared once per layout, so painting only fills and draws text.
    juce::Path trackPath, scaleLines;
    juce::Path valueFill;
    std::optional<double> valueFillValue; // the value valueFill shows
    ScaleLabelFonts labelFonts;
    juce::Font valueFont { juce::FontOptions() }, captionFont { juce::FontOptions() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderComponent)
};
