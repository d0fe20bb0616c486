#include "displays/ThinStroke.h"

#include <cmath>

namespace
{
float lengthOf (juce::Point<float> vector) noexcept
{
    return std::sqrt (vector.x * vector.x + vector.y * vector.y);
}

/** The direction halfway between two unit directions: the line across it
    through their joint splits the pixels between the two segments. */
juce::Point<float> bisector (juce::Point<float> first, juce::Point<float> second) noexcept
{
    const auto sum = first + second;
    const auto length = lengthOf (sum);
    return length > 1.0e-6f ? sum / length : second; // a turn straight back: the second's own direction
}

/** How far centre lies past the line through point across edge. Both
    segments at a joint measure a pixel so, to the last bit, so that exactly
    one of them draws it. */
float distancePast (juce::Point<float> centre, juce::Point<float> point, juce::Point<float> edge) noexcept
{
    return (centre.x - point.x) * edge.x + (centre.y - point.y) * edge.y;
}

/** The first pixel whose centre lies at or after position (0 or more). */
int firstPixelFrom (float position) noexcept
{
    // The pixel before it: truncation rounds down, as position + 0.5 is not negative.
    const auto pixel = (int) (position + 0.5f) - 1;
    return (float) pixel + 0.5f < position ? pixel + 1 : pixel;
}

/** One segment of the stroke: its line, the two bisectors that bound its
    stretch, and the pixels it draws. */
struct Segment
{
    juce::Point<float> start, end, along, startEdge, endEdge;
    float reach; // half the thickness and half a pixel: beyond it a pixel's box misses the stroke
    float fullest; // the most of a pixel's box the stroke covers: all of it, or its thickness when thinner

    juce::Point<float> across() const noexcept { return { -along.y, along.x }; }

    /** How far along the segment the line at reach on one side (sign) meets
        the bisector edge. */
    float cornerOffset (juce::Point<float> edge, float sign) const noexcept
    {
        // Sharp turns would reach far; their pixels are left to the neighbours.
        const auto offset = -sign * reach * across().getDotProduct (edge) / juce::jmax (0.25f, along.getDotProduct (edge));
        return juce::jlimit (-4.0f * reach, 4.0f * reach, offset);
    }

    juce::Rectangle<float> getBounds() const noexcept
    {
        auto left = start.x, right = start.x, top = start.y, bottom = start.y;

        for (const auto sign : { -1.0f, 1.0f })
        {
            for (const auto corner : { start + along * cornerOffset (startEdge, sign) + across() * (sign * reach),
                                       end + along * cornerOffset (endEdge, sign) + across() * (sign * reach) })
            {
                left = juce::jmin (left, corner.x);
                right = juce::jmax (right, corner.x);
                top = juce::jmin (top, corner.y);
                bottom = juce::jmax (bottom, corner.y);
            }
        }

        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
    }

    /** Calls blend (x, y, level) for each pixel the segment draws within
        bounds (which lie inside the pixels drawn on): pixel by pixel along
        its longer extent (main), through the few pixels across it (cross)
        whose box the stroke may reach. */
    template <bool alongX, typename Blend>
    void draw (juce::Rectangle<float> bounds, Blend&& blend) const noexcept
    {
        const auto mainOf = [] (auto point) { return alongX ? point.x : point.y; };
        const auto crossOf = [] (auto point) { return alongX ? point.y : point.x; };
        const auto pixelCentre = [] (int main, int cross)
        {
            return alongX ? juce::Point<float> ((float) main + 0.5f, (float) cross + 0.5f)
                          : juce::Point<float> ((float) cross + 0.5f, (float) main + 0.5f);
        };

        const auto normal = across();
        const auto slope = crossOf (along) / mainOf (along);
        const auto halfSpan = reach / std::abs (mainOf (along));
        const auto crossStart = alongX ? bounds.getY() : bounds.getX();
        const auto crossEnd = alongX ? bounds.getBottom() : bounds.getRight();
        const auto firstMain = firstPixelFrom (alongX ? bounds.getX() : bounds.getY());
        const auto stopMain = firstPixelFrom (alongX ? bounds.getRight() : bounds.getBottom());

        // How far the pixel centre at cross 0 in the first column lies past
        // both edges, then moved on by a pixel's step along each step of main
        // and across each step of cross. The distance from the line, which
        // sets the level, is measured afresh at each pixel: a pixel comes out
        // the same whatever the area around it.
        const auto firstCentre = pixelCentre (firstMain, 0);
        auto startAtCross0 = distancePast (firstCentre, start, startEdge);
        auto endAtCross0 = distancePast (firstCentre, end, endEdge);
        auto onLine = crossOf (start) + (mainOf (firstCentre) - mainOf (start)) * slope;

        for (auto m = firstMain; m < stopMain; ++m, onLine += slope, startAtCross0 += mainOf (startEdge), endAtCross0 += mainOf (endEdge))
        {
            const auto first = firstPixelFrom (juce::jmax (crossStart, onLine - halfSpan));
            const auto stop = firstPixelFrom (juce::jmin (crossEnd, onLine + halfSpan));
            auto pastStart = startAtCross0 + (float) first * crossOf (startEdge);
            auto pastEnd = endAtCross0 + (float) first * crossOf (endEdge);

            for (auto c = first; c < stop; ++c, pastStart += crossOf (startEdge), pastEnd += crossOf (endEdge))
            {
                const auto covered = juce::jmin (fullest, reach - std::abs (distancePast (pixelCentre (m, c), start, normal)));

                if (covered <= 0.0f)
                    continue;

                // The steps' rounding could split a pixel at a joint differently
                // from the neighbour: close to an edge, measured afresh.
                constexpr auto nearEdge = 0.01f;
                const auto isPastStart = std::abs (pastStart) < nearEdge ? distancePast (pixelCentre (m, c), start, startEdge) >= 0.0f : pastStart > 0.0f;
                const auto isPastEnd = std::abs (pastEnd) < nearEdge ? distancePast (pixelCentre (m, c), end, endEdge) >= 0.0f : pastEnd > 0.0f;

                if (isPastStart && ! isPastEnd)
                {
                    const auto level = juce::jmin (255, (int) (covered * 255.0f + 0.5f));

                    if constexpr (alongX)
                        blend (m, c, level);
                    else
                        blend (c, m, level);
                }
            }
        }
    }
};
} // namespace

void blendThinStroke (const juce::Image::BitmapData& rgbPixels, const std::vector<juce::Point<float>>& line, float thickness,
                      juce::Colour colour, juce::Rectangle<int> area, juce::Rectangle<int> leftOut) noexcept
{
    jassert (rgbPixels.pixelFormat == juce::Image::RGB);
    area = area.getIntersection ({ rgbPixels.width, rgbPixels.height });
    const auto count = line.size();

    if (count < 2 || ! (thickness > 0.0f) || area.isEmpty())
        return;

    const auto source = colour.getPixelARGB();

    const auto blendPixel = [&] (int x, int y, int level)
    {
        if (leftOut.contains (x, y))
            return;

        auto* pixel = reinterpret_cast<juce::PixelRGB*> (rgbPixels.getPixelPointer (x, y));

        if (level >= 255)
            pixel->blend (source);
        else
            pixel->blend (source, (juce::uint32) level);
    };

    // Points that repeat the one before them are passed over: each segment
    // runs to the next point that differs. A walk round the line starts at
    // a point that differs from the one before it.
    const auto followingPoint = [&] (size_t i)
    {
        auto next = i;

        do
            next = next + 1 < count ? next + 1 : 0;
        while (next != i && ! (lengthOf (line[next] - line[i]) > 0.0f));

        return next;
    };

    size_t first = 0;

    while (first < count && ! (lengthOf (line[first] - line[first > 0 ? first - 1 : count - 1]) > 0.0f))
        ++first;

    if (first == count)
        return; // all the points alike, or not finite

    const auto direction = [&] (size_t from, size_t to)
    {
        const auto step = line[to] - line[from];
        return step / lengthOf (step);
    };

    auto previous = first > 0 ? first - 1 : count - 1;
    auto start = first;
    auto end = followingPoint (start);
    auto along = direction (start, end);
    auto startEdge = bisector (direction (previous, start), along);
    const auto reach = 0.5f * thickness + 0.5f;

    do
    {
        const auto following = followingPoint (end);
        const auto after = direction (end, following);
        const auto endEdge = bisector (along, after);
        const Segment segment { line[start], line[end], along, startEdge, endEdge, reach, juce::jmin (1.0f, thickness) };
        start = end;
        end = following;
        along = after;
        startEdge = endEdge;

        const auto bounds = segment.getBounds().getIntersection (area.toFloat());

        if (bounds.isEmpty())
            continue;

        if (std::abs (segment.along.x) >= std::abs (segment.along.y))
            segment.draw<true> (bounds, blendPixel);
        else
            segment.draw<false> (bounds, blendPixel);
    }
    while (start != first);
}
