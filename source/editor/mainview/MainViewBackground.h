#pragma once

#include "editor/mainview/MainViewLayout.h"
#include "theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

/** The main view's background: four soft gradient pictures rendered once per
    size at a third of the resolution or less and blended into one composite
    when the overdrive glow changes. The composite is then scaled up once to
    the canvas at the display's pixel density, so that a repaint (which runs
    behind every frame of the animated figure) is one plain image copy. */
class MainViewBackground final
{
public:
    explicit MainViewBackground (const tvui::Palette&);

    /** Renders the four pictures for a component of componentSize whose canvas
        is contentBounds; releases every picture when either has no area. */
    void rebuild (juce::Rectangle<int> componentSize, juce::Rectangle<int> contentBounds);

    /** Sets the glow weights. Returns true, and blends the composite again at
        the next draw, only when one of them moved by more than 0.0001. */
    bool setGlow (const MainViewLayout::OverdriveGlow&);
    const MainViewLayout::OverdriveGlow& getGlow() const noexcept { return glow; }

    /** Paints the canvas: its base colour under the composite, stretched over
        the component and clipped to the canvas, so that no soft edge bleeds
        into the letterbox. */
    void draw (juce::Graphics&, juce::Rectangle<int> contentBounds);

    bool isBuilt() const noexcept { return base.isValid(); }
    juce::Rectangle<int> getBuiltSize() const noexcept { return builtSize; }

    /** The pictures' resolution relative to the component: about 480 pixels on
        the short side, never more than a third nor less than a tenth. */
    static float resolutionFor (juce::Rectangle<int> componentSize);

    /** The pictures as they stand, for checks from outside. */
    const juce::Image& getBaseImage() const noexcept { return base; }
    const juce::Image& getCompositeImage() const noexcept { return composite; }
    const juce::Image& getCanvasPicture() const noexcept { return canvasPicture; }

    /** How many times the canvas picture was scaled up from the composite. */
    int getCanvasBuildCount() const noexcept { return canvasBuildCount; }

private:
    void release();
    void blendComposite();
    void allocateCanvasPicture (juce::Rectangle<int> contentBounds, float physicalScale);
    void renderCanvasPicture();

    tvui::Palette palette;
    juce::Image base, blend, blueVignette, violetVignette, composite;
    juce::Rectangle<int> builtSize;
    juce::Image canvasPicture; // the canvas at display resolution
    juce::Rectangle<int> canvasPictureBounds;
    float canvasPictureScale = 0.0f;
    int canvasBuildCount = 0;
    MainViewLayout::OverdriveGlow glow;
    bool compositeDirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainViewBackground)
};
