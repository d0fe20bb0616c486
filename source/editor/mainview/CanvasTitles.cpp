/*
 * Pre-renders two text lines into images at the physical pixel scale, so that draw only scales and
 * blits them. rebuild lays both out inside the content bounds, with every size and offset
 * proportional to the canvas height over MainViewLayout::designHeight, and records the bounds and
 * scale it built for. fits tells whether the images still match, so the caller rebuilds only when
 * the bounds or scale change. Each Picture pairs an image with the logical area it covers.
 */
#include "editor/mainview/CanvasTitles.h"

#include "editor/mainview/MainViewLayout.h"

namespace
{
constexpr float marginPixels = 2.0f;

/** An image covering area (in logical pixels, widened to whole pixels plus the
    margin) at the given scale, whose contents draw (g) paints in logical
    coordinates. */
template <typename Draw>
juce::Image renderText (juce::Rectangle<float> area, float scale, Draw&& draw)
{
    // A 100.4 × 30 logical area at scale 2 gives a 201 × 60 image, and a zero-sized area still
    // gives a 1 × 1 image. The true flag clears the image to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (area.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt (area.getHeight() * scale)), true);
    juce::Graphics g (image);
    // The translation comes first, so the area's top-left corner lands on image pixel 0 before the
    // scaling is applied.
    g.addTransform (juce::AffineTransform::translation (-area.getX(), -area.getY()).scaled (scale));
    draw (g);
    return image;
}

juce::Rectangle<float> withMargin (juce::Rectangle<float> textArea)
{
    // The area is rounded outward to whole pixels, then widened by 2 pixels on every side.
    return textArea.getSmallestIntegerContainer().toFloat().expanded (marginPixels);
}
} // namespace

CanvasTitles::CanvasTitles (const tvui::Palette& p, std::shared_ptr<tvui::EmbeddedFonts> f)
    : palette (p), fonts (std::move (f))
{
}

bool CanvasTitles::fits (juce::Rectangle<int> contentBounds, float physicalScale) const noexcept
{
    // After a rebuild with empty bounds or a zero scale, the title image is invalid, so fits stays
    // false.
    return title.image.isValid() && builtFor == contentBounds && juce::approximatelyEqual (builtScale, physicalScale);
}

void CanvasTitles::rebuild (juce::Rectangle<int> contentBounds, float physicalScale)
{
    // Both pictures are cleared first, so an early return leaves nothing to draw while builtFor
    // and builtScale still record the request.
    title = maker = {};
    builtFor = contentBounds;
    builtScale = physicalScale;

    if (contentBounds.isEmpty() || physicalScale <= 0.0f)
        return;

    // Only builds that actually render are counted.
    ++buildCount;
    const auto canvas = contentBounds.toFloat();
    // With a content height of half designHeight, every size and offset below is halved.
    const auto s = canvas.getHeight() / MainViewLayout::designHeight;

    const auto titleFont = fonts->getFont ("Glory-ExtraBold", "Glory", 82.0f * s);
    const juce::Rectangle<float> titleBand (canvas.getX(), canvas.getY() + 24.0f * s, canvas.getWidth(), 87.0f * s);
    title.area = withMargin (titleBand);
    title.image = renderText (title.area, physicalScale, [&] (juce::Graphics& g)
    {
        g.setFont (titleFont);
        g.setColour (palette.blue7);
        g.drawText ("ORAVEL", titleBand, juce::Justification::centred, false);
    });

    // The maker's name is letter-spaced: drawn one character at a time.
    const juce::String name ("TAVRIN");
    const auto makerFont = fonts->getFont ("ProximaNova-Regular", "Proxima", 32.11f * s);
    const auto spacing = 16.27f * s;
    juce::Array<float> widths;
    // The total starts as the gaps between letters: six letters have five gaps of spacing, and the
    // loop then adds each letter's width.
    auto total = spacing * (float) (name.length() - 1);

    for (int i = 0; i < name.length(); ++i)
    {
        widths.add (juce::GlyphArrangement::getStringWidth (makerFont, name.substring (i, i + 1)));
        total += widths.getLast();
    }

    // This centres the spaced run horizontally in the canvas.
    const auto left = canvas.getX() + (canvas.getWidth() - total) / 2.0f;
    const juce::Rectangle<float> makerBand (left, canvas.getY() + 971.0f * s, total + 2.0f, 97.0f * s);
    maker.area = withMargin (makerBand);
    maker.image = renderText (maker.area, physicalScale, [&] (juce::Graphics& g)
    {
        g.setFont (makerFont);
        g.setColour (palette.blue6);
        auto x = left;

        for (int i = 0; i < name.length(); ++i)
        {
            g.drawText (name.substring (i, i + 1), juce::Rectangle<float> (x, makerBand.getY(), widths[i] + 1.0f, makerBand.getHeight()),
                        juce::Justification::centredLeft, false);
            x += widths[i] + spacing;
        }
    });
}

void CanvasTitles::drawPicture (juce::Graphics& g, const Picture& picture) const
{
    if (! picture.image.isValid())
        return;

    // The image is scaled from physical back to logical size, then moved to the area's origin. An
    // image 201 pixels wide drawn into an area 100.5 wide gives 0.5 per pixel.
    g.drawImageTransformed (picture.image,
                            juce::AffineTransform::scale (picture.area.getWidth() / (float) picture.image.getWidth(),
                                                          picture.area.getHeight() / (float) picture.image.getHeight())
                                .translated (picture.area.getX(), picture.area.getY()));
}

void CanvasTitles::draw (juce::Graphics& g) const
{
    drawPicture (g, title);
    drawPicture (g, maker);
}
