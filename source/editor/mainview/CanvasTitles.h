#pragma once

#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** The product title at the top of the canvas and the maker's name at its
    foot, each rendered once per canvas size and display scale into an image
    that later paints only copy. */
class CanvasTitles final
{
public:
    CanvasTitles (const tvui::Palette&, std::shared_ptr<tvui::EmbeddedFonts>);

    /** Renders both texts for the canvas, at physicalScale device pixels per
        logical pixel; releases them for an empty canvas. */
    void rebuild (juce::Rectangle<int> contentBounds, float physicalScale);
    bool fits (juce::Rectangle<int> contentBounds, float physicalScale) const noexcept;

    void draw (juce::Graphics&) const;

    /** How many times the texts were rendered. */
    int getBuildCount() const noexcept { return buildCount; }

private:
    /** A text image and the logical area it covers. */
    struct Picture
    {
        juce::Image image;
        juce::Rectangle<float> area;
    };

    void drawPicture (juce::Graphics&, const Picture&) const;

    tvui::Palette palette;
    std::shared_ptr<tvui::EmbeddedFonts> fonts;
    Picture title, maker;
    juce::Rectangle<int> builtFor;
    float builtScale = 0.0f;
    int buildCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CanvasTitles)
};
