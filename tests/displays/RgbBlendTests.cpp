/*
 * Checks two blends against JUCE's own drawing, pixel for pixel: blendSolidColour, which fills an
 * EdgeTable's coverage with a colour either in place or from a read-only source into other pixels,
 * and RgbOverlay::blendOver, which lays a premultiplied picture given to setPicture over RGB
 * pixels. Each reference is drawn by a juce::Graphics clipped to the area with the hole excluded,
 * while the blend gets the same area, through the EdgeTable or as an argument, and the same hole.
 * Noisy backdrops make a wrong pixel or a wrong weight show.
 */
#include "support/DisplayTestSupport.h"
#include "displays/RgbBlend.h"
#include "displays/WaveOutlines.h"

#include <gtest/gtest.h>

namespace
{
/** An RGB picture whose every pixel differs from its neighbours, so that a
    blend that lands on the wrong pixel or with the wrong weight shows. */
juce::Image noisyPicture (int width, int height, int seed)
{
    // RGB without clearing, since every pixel is set below; the fixed seed makes each run compare
    // the same pictures.
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Random random (seed);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256)));

    return image;
}

juce::Path figureOutline()
{
    const auto& outline = getFigureOutlines()[0];
    juce::Path path;
    // Scales the unit-sized outline by 60 and centres it at (100, 75), the middle of the 200 x 150
    // backdrop at scale 1.
    const auto place = [] (juce::Point<float> p) { return p * 60.0f + juce::Point<float> (100.0f, 75.0f); };
    path.startNewSubPath (place (outline.start));

    for (const auto& segment : outline.segments)
        path.cubicTo (place (segment.control1), place (segment.control2), place (segment.end));

    path.closeSubPath();
    return path;
}

juce::Path thinStroke (const juce::Path& outline)
{
    juce::Path stroke;
    // A 1.3-unit outline stroke, turned into a path so it is filled like the other shapes.
    juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded).createStrokedPath (stroke, outline);
    return stroke;
}

juce::Path slantedBar()
{
    // Nearly horizontal edges: long runs of partly covered pixels.
    juce::Path path;
    path.addQuadrilateral (3.3f, 40.2f, 190.6f, 52.7f, 190.6f, 61.1f, 3.3f, 47.9f);
    return path;
}

juce::Path wholePicture()
{
    juce::Path path;
    // Overshoots the picture by 10 on every side, so only the area bounds what is filled.
    path.addRectangle (-10.0f, -10.0f, 400.0f, 400.0f);
    return path;
}
} // namespace

TEST (RgbBlend, BlendsEveryPixelExactlyAsJuceFillsThePath)
{
    const struct
    {
        const char* name;
        juce::Path path;
    } shapes[] = {
        { "the figure's outline", figureOutline() },
        { "its thin stroke", thinStroke (figureOutline()) },
        { "a slanted bar", slantedBar() },
        { "the whole picture", wholePicture() },
    };

    // Alphas 0x33, 0x80, 0xff, 0x40 and 0x01: opaque, translucent and nearly clear.
    const juce::Colour colours[] = { juce::Colour (0x33869af6u), juce::Colour (0x80a124f5u), juce::Colour (0xff204080u),
                                     juce::Colour (0x40808080u), juce::Colour (0x01ffffffu) };

    // No hole, one inside the picture, and a strip running past both side edges.
    const juce::Rectangle<int> holes[] = { {}, { 60, 30, 70, 50 }, { -20, 100, 300, 10 } };

    for (const auto scale : { 1.0f, 2.0f })
    {
        // The backdrop has physical pixels; the paths stay logical and are mapped by the scale
        // transform for both the reference and the EdgeTable.
        const auto backdrop = noisyPicture (juce::roundToInt (200.0f * scale), juce::roundToInt (150.0f * scale), 7);
        const auto elsewhere = noisyPicture (backdrop.getWidth(), backdrop.getHeight(), 8);
        const auto transform = juce::AffineTransform::scale (scale);

        // The area is either the whole picture or an inner rectangle, so the blend must stop at
        // the area's edges.
        for (const auto area : { backdrop.getBounds(), juce::Rectangle<int> (17, 9, 150, 100) })
            for (const auto& shape : shapes)
                for (const auto colour : colours)
                    for (const auto hole : holes)
                    {
                        SCOPED_TRACE (juce::String (shape.name) + ", colour " + colour.toString() + ", hole " + hole.toString()
                                      + ", area " + area.toString() + ", scale " + juce::String (scale));
                        auto expected = backdrop.createCopy();
                        {
                            juce::Graphics g (expected);
                            g.reduceClipRegion (area);
                            g.excludeClipRegion (hole);
                            g.setColour (colour);
                            g.fillPath (shape.path, transform);
                        }

                        // Coverage of the path within the area, passed to both calls below.
                        const juce::EdgeTable table (area, shape.path, transform);

                        // In place.
                        auto blended = backdrop.createCopy();
                        blendSolidColour (juce::Image::BitmapData (blended, juce::Image::BitmapData::readWrite), table, colour, hole);
                        EXPECT_TRUE (testing_support::samePixels (blended, expected));

                        // From the backdrop into other pixels: the whole area is written, nothing else.
                        auto written = elsewhere.createCopy();
                        // Source and destination differ: inside the area every destination pixel
                        // is written, a plain copy of the backdrop where the hole or zero coverage
                        // leaves it unblended; outside the area the destination keeps its own
                        // noise.
                        blendSolidColour (juce::Image::BitmapData (backdrop, juce::Image::BitmapData::readOnly),
                                          juce::Image::BitmapData (written, juce::Image::BitmapData::readWrite), table, colour, hole);
                        auto writtenExpected = elsewhere.createCopy();
                        {
                            juce::Graphics g (writtenExpected);
                            g.drawImage (expected.getClippedImage (area), area.toFloat());
                        }
                        EXPECT_TRUE (testing_support::samePixels (written, writtenExpected));
                    }
    }
}

namespace
{
/** A premultiplied picture with every kind of pixel: clear margins, opaque
    and translucent ones, alpha 1 and 254, and noise. */
juce::Image overlayPicture (int width, int height, int seed)
{
    // Cleared ARGB, so the margins stay fully transparent; the left and right margins shift with
    // the row (y % 7 and y % 5), giving ragged edges.
    juce::Image picture (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Random random (seed);

    for (int y = 6; y < height - 6; ++y)
        for (int x = 9 + y % 7; x < width - 6 - y % 5; ++x)
        {
            const auto kind = random.nextInt (4);
            // Kind 0 is opaque, 1 any alpha from 1 to 254, 2 exactly 254, 3 any alpha from 0 to
            // 255.
            const auto alpha = kind == 0 ? 255 : kind == 1 ? 1 + random.nextInt (254) : kind == 2 ? 254 : random.nextInt (256);
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                    (juce::uint8) random.nextInt (256), (juce::uint8) alpha));
        }

    return picture;
}
} // namespace

TEST (RgbBlend, AnOverlayBlendsEveryPixelExactlyAsJuceDrawsThePicture)
{
    // Set over a larger picture first: what it leaves in the storage must not show.
    RgbOverlay overlay;
    overlay.setPicture (overlayPicture (130, 95, 12));
    const auto picture = overlayPicture (90, 70, 11);
    // The smaller picture must fully replace the larger one; only picture is drawn in the
    // reference.
    overlay.setPicture (picture);
    const auto backdrop = noisyPicture (160, 120, 5);

    // Inside, over every edge, and with the area cutting it.
    const juce::Point<int> origins[] = { { 30, 20 }, { -40, -30 }, { 120, 90 }, { 3, 60 } };
    // The 1 x 1 area confines the blend to a single pixel.
    const juce::Rectangle<int> areas[] = { backdrop.getBounds(), { 45, 31, 50, 37 }, { 0, 0, 1, 1 } };
    // No hole, one inside the backdrop, and a 3-row strip wider than the backdrop.
    const juce::Rectangle<int> holes[] = { {}, { 50, 35, 30, 20 }, { -10, 40, 200, 3 } };

    for (const auto origin : origins)
        for (const auto area : areas)
            for (const auto hole : holes)
            {
                SCOPED_TRACE ("origin " + origin.toString() + ", area " + area.toString() + ", hole " + hole.toString());
                auto expected = backdrop.createCopy();
                {
                    juce::Graphics g (expected);
                    g.reduceClipRegion (area);
                    g.excludeClipRegion (hole);
                    g.drawImageAt (picture, origin.x, origin.y);
                }

                auto blended = backdrop.createCopy();
                // blendOver places the picture's top-left corner at origin, as drawImageAt does,
                // and blends only within area minus hole.
                overlay.blendOver (juce::Image::BitmapData (blended, juce::Image::BitmapData::readWrite), origin, area, hole);
                EXPECT_TRUE (testing_support::samePixels (blended, expected));
            }
}
