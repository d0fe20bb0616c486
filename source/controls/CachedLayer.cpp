#include "controls/CachedLayer.h"

namespace
{
constexpr int rowsPerBand = 16;

bool isDrawn (const juce::Image::BitmapData& pixels, int x, int y) noexcept
{
    return reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y))->getAlpha() != 0;
}
} // namespace

void CachedLayer::findDrawnBands()
{
    // A clear pixel changes nothing when composited but costs as much as any
    // other, and a round picture's corners are clear.
    drawnBands.clear();
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);

    for (int top = 0; top < pixels.height; top += rowsPerBand)
    {
        const auto bottom = juce::jmin (top + rowsPerBand, pixels.height);
        auto left = pixels.width, right = 0;

        for (int y = top; y < bottom; ++y)
        {
            for (int x = 0; x < left; ++x)
                if (isDrawn (pixels, x, y))
                {
                    left = x;
                    break;
                }

            for (int x = pixels.width; x > juce::jmax (left, right); --x)
                if (isDrawn (pixels, x - 1, y))
                {
                    right = x;
                    break;
                }
        }

        if (right > left)
            drawnBands.push_back (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
    }
}

void CachedLayer::composite (juce::Graphics& g) const
{
    // Where a pixel of the picture at offset goes, in the component's coordinates.
    const auto placed = [this] (juce::Point<int> offset)
    {
        return juce::AffineTransform::translation ((float) (pictureArea.getX() + offset.x), (float) (pictureArea.getY() + offset.y))
            .scaled (1.0f / pictureScale);
    };

    // At a fractional scale the picture lands between pixels and is resampled,
    // and pieces of it would not blend into each other at their edges.
    if (! juce::exactlyEqual (pictureScale, std::round (pictureScale)))
    {
        g.drawImageTransformed (picture, placed ({}));
        return;
    }

    for (const auto& band : drawnBands)
        g.drawImageTransformed (picture.getClippedImage (band), placed (band.getPosition()));
}
