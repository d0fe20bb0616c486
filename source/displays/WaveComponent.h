#pragma once

#include "displays/RgbBlend.h"
#include "displays/WaveOutlines.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** One translucent outline of the background figure. The animated fields are
    rewritten by the editor's frame callback; the others are set once. */
struct WaveLayer
{
    float radiusScale = 0.45f; // outline radius relative to the component's radius
    std::vector<juce::Colour> fillStops; // averaged into one fill colour
    float fillOpacity = 1.0f; // used while fillOpacityOverride < 0
    std::vector<juce::Colour> strokeStops; // averaged into one stroke colour
    float strokeOpacity = 1.0f;
    float strokeWidth = 2.0f; // at a radius of 355 pixels
    juce::Point<float> outlineStart { 1.0f, 0.0f };
    std::vector<CubicSegment> outline; // closed: the last end equals outlineStart

    // Animated
    float morph = 1.0f; // 0 draws the unit circle, 1 the outline, beyond 1 exaggerates it
    float rotation = 0.0f; // radians
    float scale = 1.0f;
    float fillOpacityOverride = -1.0f; // when >= 0, replaces fillOpacity
    float hueShift = 0.0f; // degrees
};

/** The main view's three layers, with their designed outlines. */
std::vector<WaveLayer> makeFigureLayers();

/** The animated background figure: translucent layers drawn in order around a
    centre at the screen's full resolution. The owner writes the layers and
    morphScale and then calls repaintFigure, which repaints only where the
    figure was and now is.

    Given a backdrop (what lies beneath it), the wave paints that itself and
    is opaque: at a whole-number display scale it blends the figure straight
    into a copy of the backdrop's picture, many pixels at a time, with the
    picture of what lies in front of it (setFront) over it, and copies the
    result to the screen in one go; there its thin strokes are drawn pixel
    by pixel (blendThinStroke), within a few levels of JUCE's. At other
    scales it paints the backdrop and draws the figure over it. Without one
    it draws the figure over whatever lies beneath. */
class WaveComponent final : public juce::Component
{
public:
    WaveComponent();

    /** Fixes the figure's centre and radius in this component's coordinates;
        from then on the component's bounds no longer move it. */
    void setCentreAndRadius (juce::Point<float> centre, float radius);
    float getRadius() const noexcept { return radius; }

    /** A part of the component that something opaque in front of the figure
        covers: the figure is neither painted nor repainted there, nor, at a
        whole-number display scale, the backdrop. */
    void setHiddenArea (juce::Rectangle<int> area) noexcept { hiddenArea = area; }

    /** What lies beneath the figure, which the wave then paints itself. */
    struct Backdrop
    {
        /** An opaque (RGB) picture of all of it, covering the component at a
            whole number of physical pixels per logical pixel. */
        std::function<const juce::Image& (int physicalScale)> pictureAt;

        /** Paints all of it, at any scale. */
        std::function<void (juce::Graphics&)> paint;
    };

    void setBackdrop (Backdrop);

    /** A picture of something in front of the figure (premultiplied ARGB, at
        the display's pixel scale) and where its top-left pixel lies, in the
        component's physical pixels. */
    struct FrontPicture
    {
        juce::Image picture;
        juce::Point<int> origin;
    };

    /** Something in front of the figure that the wave draws over it, at the
        display scales pictureAt gives a picture for; the hidden area must lie
        where that picture is opaque. With a backdrop at a whole-number display
        scale it is blended into the same pixels as the figure. */
    void setFront (std::function<FrontPicture (float physicalScale)> pictureAt);

    /** The average colour of stops, hue-rotated by hueShiftDegrees, with its
        alpha multiplied by opacity. */
    static juce::Colour averageColour (const std::vector<juce::Colour>& stops, float opacity, float hueShiftDegrees);

    /** The pixels the layers cover as they stand now, strokes and edge
        smoothing included, within the component; empty when nothing is drawn. */
    juce::Rectangle<int> getFigureArea();

    /** Asks for a repaint of what the figure covered when last painted or
        last asked for, and what it covers now, outside the hidden area:
        nothing else changed. */
    void repaintFigure();

    void paint (juce::Graphics&) override;
    void resized() override;

    std::vector<WaveLayer> layers; // drawn in order: later layers lie on top
    float morphScale = 1.0f; // multiplies every layer's morph

    // The frame callback's bookkeeping for batching its writes into one repaint.
    int updateDepth = 0;
    bool updatePending = false;

private:
    /** A layer's outline flattened into lines in the picture's pixels (the
        component's times physicalScale), and the pixels it touches when
        filled and stroked (in the component's), empty when it has none.
        Kept until the layer or the figure's place changes, so that a
        frame's repaint request and paint flatten it once. */
    struct FlatOutline
    {
        struct Key
        {
            const CubicSegment* outline = nullptr;
            size_t outlineSize = 0;
            juce::Point<float> outlineStart;
            float radiusScale = 0, layerScale = 0, morph = 0, rotation = 0, strokeWidth = 0, morphScale = 0;
            juce::Point<float> centre;
            float radius = 0, physicalScale = 0;

            bool operator== (const Key&) const = default;
        };

        Key key;
        std::vector<juce::Point<float>> points; // closed: the last returns to the first
        juce::Rectangle<int> covered;
    };

    const FlatOutline& getFlatOutline (size_t layerIndex, float physicalScale);

    /** Builds the layer's outline into layerPath, in the component's coordinates. */
    void buildPath (const WaveLayer&);
    float strokeThickness (const WaveLayer&) const noexcept;
    juce::Colour fillColour (const WaveLayer&) const;
    juce::Colour strokeColour (const WaveLayer&) const;
    juce::PathStrokeType strokeType (const WaveLayer&) const noexcept;

    /** Draws the layers through g; returns the area they cover. */
    juce::Rectangle<int> drawFigure (juce::Graphics&, float physicalScale);

    /** Copies the backdrop's pixels under the clip into the scratch picture,
        blends the layers into them and draws the result; returns the area
        the layers cover. */
    juce::Rectangle<int> blendFigure (juce::Graphics&, const juce::Image& picture, int physicalScale);

    juce::Point<float> centre;
    float radius = 0.0f;
    bool layoutLocked = false;

    std::vector<FlatOutline> flatOutlines; // one for each layer
    float lastPhysicalScale = 1.0f; // the last paint's, at which repaint requests measure the figure
    juce::Path layerPath, polygon; // reused, so frames do not reallocate them
    Backdrop backdrop;
    std::function<FrontPicture (float)> front;
    juce::Image frontSource; // the front picture frontOverlay was made from
    RgbOverlay frontOverlay;
    juce::Image scratch; // the backdrop with the figure blended in, as big as the backdrop
    juce::Rectangle<int> hiddenArea;
    juce::Rectangle<int> shownArea; // what the figure covers on screen, or will after the pending paint

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveComponent)
};
