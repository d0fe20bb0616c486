#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/** A picture of drawing that changes only with the layout: rendered once at
    the physical pixel scale it is shown at, then only composited. */
class CachedLayer final
{
public:
    /** Forgets the picture; call it when the layout changes. */
    void invalidate() noexcept { picture = {}; }

    /** Composites the picture of what drawContent draws inside area, building
        it first when it was invalidated or the display's pixel scale changed. */
    template <typename DrawContent>
    void draw (juce::Graphics& g, juce::Rectangle<float> area, DrawContent&& drawContent)
    {
        update (g.getInternalContext().getPhysicalPixelScaleFactor(), area, std::forward<DrawContent> (drawContent));
        composite (g);
    }

    /** The picture of what drawContent draws inside area at scale physical
        pixels per logical pixel, built first when it was invalidated or the
        scale changed. It is premultiplied ARGB; getPictureOrigin says where
        its top-left pixel lies. */
    template <typename DrawContent>
    const juce::Image& update (float scale, juce::Rectangle<float> area, DrawContent&& drawContent)
    {
        if (! picture.isValid() || ! juce::exactlyEqual (scale, pictureScale))
        {
            pictureScale = scale;
            pictureArea = (area * scale).getSmallestIntegerContainer();
            picture = juce::Image (juce::Image::ARGB, juce::jmax (1, pictureArea.getWidth()),
                                   juce::jmax (1, pictureArea.getHeight()), true);
            {
                juce::Graphics content (picture);
                content.addTransform (juce::AffineTransform::scale (scale)
                                          .translated ((float) -pictureArea.getX(), (float) -pictureArea.getY()));
                drawContent (content);
            }
            findDrawnBands();
        }

        return picture;
    }

    /** Where the picture's top-left pixel lies, in physical pixels. */
    juce::Point<int> getPictureOrigin() const noexcept { return pictureArea.getPosition(); }

private:
    /** Splits the picture into bands of rows, each narrowed to its drawn pixels. */
    void findDrawnBands();
    void composite (juce::Graphics&) const;

    juce::Image picture;
    juce::Rectangle<int> pictureArea; // in physical pixels
    float pictureScale = 0.0f;
    std::vector<juce::Rectangle<int>> drawnBands; // in the picture's pixels
};
