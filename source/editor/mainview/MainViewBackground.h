#pragma once

#include "editor/mainview/MainViewLayout.h"
#include "theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The main view's background: four soft gradient pictures rendered once per
    size at a third of the resolution or less and blended into one composite
    when the overdrive glow changes. The composite is then scaled up once to
    the canvas at the display's pixel density, so that a repaint (which runs
    behind every frame of the animated figure) is one plain image copy. At a
    whole-number pixel density, what the main view draws on the canvas
    beneath the figure (the overlays) is painted into that picture too; at
    others the picture lands between pixels, where the overlays would blur,
    so they are painted after it. */
class MainViewBackground final
{
public:
    explicit MainViewBackground (const tvui::Palette&);

    /** Sets the size of the component and its canvas. A change releases every
        picture; they are rendered again when next asked for. */
    void setLayout (juce::Rectangle<int> componentSize, juce::Rectangle<int> contentBounds);

    /** Paints what lies on the canvas over the background, in the
        component's coordinates. */
    void setOverlayPainter (std::function<void (juce::Graphics&)>);

    /** The overlays look different: a canvas picture that holds them is
        painted again when next asked for. */
    void overlaysChanged() noexcept;

    /** Sets the glow weights. Returns true, and blends the composite again at
        the next draw, only when one of them moved by more than 0.0001. */
    bool setGlow (const MainViewLayout::OverdriveGlow&);
    const MainViewLayout::OverdriveGlow& getGlow() const noexcept { return glow; }

    /** The canvas picture at physicalScale device pixels per logical pixel,
        brought up to date: the base colour, the composite stretched over the
        component and clipped to the canvas (so that no soft edge bleeds into
        the letterbox) and, at a whole-number scale, the overlays. Opaque
        (RGB); invalid while the canvas is empty. */
    const juce::Image& pictureFor (float physicalScale);

    /** Paints the canvas: its picture and, where that leaves them out, the overlays. */
    void draw (juce::Graphics&);

    static bool picturesHoldOverlaysAt (float physicalScale) noexcept;

    bool isBuilt() const noexcept { return base.isValid(); }

    /** The pictures' resolution relative to the component: about 480 pixels on
        the short side, never more than a third nor less than a tenth. */
    static float resolutionFor (juce::Rectangle<int> size);

    /** The pictures as they stand, for checks from outside. */
    const juce::Image& getBaseImage() const noexcept { return base; }
    const juce::Image& getCompositeImage() const noexcept { return composite; }
    const juce::Image& getCanvasPicture() const noexcept { return canvasPicture; }

    /** How many times the canvas picture was scaled up from the composite. */
    int getCanvasBuildCount() const noexcept { return canvasBuildCount; }

private:
    void rebuild();
    void release();
    void blendComposite();
    void allocateCanvasPicture (float physicalScale);
    void renderCanvasPicture();

    tvui::Palette palette;
    std::function<void (juce::Graphics&)> paintOverlays;
    juce::Rectangle<int> componentSize, canvas;
    juce::Image base, blend, blueVignette, violetVignette, composite;
    juce::Image canvasPicture; // the canvas at display resolution
    float canvasPictureScale = 0.0f;
    bool pictureDirty = true;
    int canvasBuildCount = 0;
    MainViewLayout::OverdriveGlow glow;
    bool compositeDirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainViewBackground)
};
