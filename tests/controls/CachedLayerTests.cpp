/*
 * Checks that CachedLayer, asked to draw a content callback into an area, gives exactly the pixels
 * of a reference path at scales 1, 1.5 and 2. The reference paints the same content into a
 * transparent image sized to the area's physical pixels and draws that image back. Both are
 * composited over a gradient background, so any difference in partial transparency changes the
 * result. The same layer object draws twice, and both results are compared pixel by pixel with the
 * reference.
 */
#include "controls/CachedLayer.h"

#include <gtest/gtest.h>

namespace
{
// A soft round shadow under an opaque ring: clear corners, clear rows at
// the top and bottom, and clear pixels in the middle.
void drawRoundThings (juce::Graphics& g)
{
    juce::Path ring;
    ring.addEllipse (30.0f, 25.0f, 120.0f, 120.0f);
    ring.addEllipse (70.0f, 65.0f, 40.0f, 40.0f);
    // With non-zero winding off, the inner ellipse becomes a hole, so the ring has clear pixels in
    // its middle as well as around it.
    ring.setUsingNonZeroWinding (false);
    juce::DropShadow (juce::Colour (0x80102040u), 12, { 0, 6 }).drawForPath (g, ring);
    g.setColour (juce::Colour (0xffd0e0f8u));
    g.fillPath (ring);
}

juce::Image onBackground (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The image is sized in physical pixels and cleared to transparent. For example, 180 units at
    // scale 1.5 gives 270 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (180.0f * scale), juce::roundToInt (180.0f * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setGradientFill ({ juce::Colours::orange, 0.0f, 0.0f, juce::Colours::teal, 180.0f, 180.0f, false });
    g.fillAll();
    paint (g);
    return image;
}
} // namespace

TEST (CachedLayer, CompositesExactlyWhatItsContentDrawsAtEveryScale)
{
    for (const auto scale : { 1.0f, 1.5f, 2.0f })
    {
        const juce::Rectangle<float> area (10.0f, 5.0f, 160.0f, 170.0f);

        // The reference: the whole picture composited in one piece.
        const auto expected = onBackground (scale, [&] (juce::Graphics& g)
        {
            // At scale 1.5 the area becomes (15, 7.5, 240, 262.5), and its smallest integer
            // container is (15, 7, 240, 256), whose bottom edge is 263.
            const auto physical = (area * scale).getSmallestIntegerContainer();
            juce::Image picture (juce::Image::ARGB, physical.getWidth(), physical.getHeight(), true);
            {
                juce::Graphics content (picture);
                // The content is drawn in logical units, shifted so the container's top-left
                // corner lands on pixel 0, 0 of the picture.
                content.addTransform (juce::AffineTransform::scale (scale).translated ((float) -physical.getX(), (float) -physical.getY()));
                drawRoundThings (content);
            }
            // The canvas already carries the scale, so dividing by it maps each picture pixel onto
            // exactly one canvas pixel at the container's position.
            g.drawImageTransformed (picture, juce::AffineTransform::translation ((float) physical.getX(), (float) physical.getY())
                                                 .scaled (1.0f / scale));
        });

        CachedLayer layer;
        const auto composited = [&] (juce::Graphics& g) { layer.draw (g, area, drawRoundThings); };
        const auto first = onBackground (scale, composited);
        // The second draw goes through the same layer object and must give the same pixels as the
        // first.
        const auto again = onBackground (scale, composited);

        for (const auto* actual : { &first, &again })
        {
            // Only exact equality passes; a pixel that differs by one level still counts.
            auto differing = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                    differing += actual->getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << "scale " << scale;
        }
    }
}
