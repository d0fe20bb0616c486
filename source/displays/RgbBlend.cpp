#include "displays/RgbBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr int pixelsPerChunk = 16;
constexpr int bytesPerPixel = 3;
constexpr int bytesPerChunk = pixelsPerChunk * bytesPerPixel;

static_assert (sizeof (juce::PixelRGB) == bytesPerPixel);

/** One colour's bytes repeated over a chunk of pixels, and the weight the
    pixels beneath keep: the per-channel form of PixelRGB::blend (PixelARGB). */
struct RunColour
{
    explicit RunColour (juce::PixelARGB colour) noexcept
        : keep ((juce::uint16) (0x100 - colour.getAlpha()))
    {
        juce::PixelRGB pixel;
        pixel.set (colour);

        for (int i = 0; i < pixelsPerChunk; ++i)
            std::memcpy (bytes + i * bytesPerPixel, &pixel, bytesPerPixel);
    }

    juce::uint8 bytes[bytesPerChunk];
    juce::uint16 keep;
};

#if defined(__SSE2__)
/** Sixteen bytes at once: below * keep >> 8 is the high half of
    (below << 8) * keep, and packing saturates the sum at 255. */
struct VectorBlend
{
    explicit VectorBlend (const RunColour& colour) noexcept
        : keep (_mm_set1_epi16 ((short) colour.keep))
    {
        const auto zero = _mm_setzero_si128();

        for (int i = 0; i < 3; ++i)
        {
            const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (colour.bytes + 16 * i));
            low[i] = _mm_unpacklo_epi8 (bytes, zero);
            high[i] = _mm_unpackhi_epi8 (bytes, zero);
        }
    }

    void blend16 (const juce::uint8* from, juce::uint8* to, int part) const noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto below = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from));
        const auto lo = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, below), keep), low[part]);
        const auto hi = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, below), keep), high[part]);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to), _mm_packus_epi16 (lo, hi));
    }

    __m128i keep, low[3], high[3];
};

/** Blends colour over numPixels read from below and writes them to out (which may be below). */
void blendRun (const juce::uint8* below, juce::uint8* out, int numPixels, const RunColour& colour) noexcept
{
    // A chunk's 48 bytes are three blocks of 16, each with its part of the pattern.
    const VectorBlend vector (colour);
    auto remaining = numPixels * bytesPerPixel;
    auto part = 0;

    for (; remaining >= 16; remaining -= 16, below += 16, out += 16)
    {
        vector.blend16 (below, out, part);
        part = part == 2 ? 0 : part + 1;
    }

    if (remaining > 0)
    {
        juce::uint8 last[16];
        std::memcpy (last, below, (size_t) remaining);
        vector.blend16 (last, last, part);
        std::memcpy (out, last, (size_t) remaining);
    }
}

/** Blends numBytes of premultiplied colour over the bytes of pixels, each
    byte of them keeping 256 minus its alpha byte of what lies beneath. */
void blendOverlayRun (juce::uint8* pixels, const juce::uint8* colour, const juce::uint8* alpha, int numBytes) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto whole = _mm_set1_epi16 (0x100);

    const auto blend16 = [&] (juce::uint8* to, const juce::uint8* over, const juce::uint8* alphas)
    {
        const auto below = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (to));
        const auto colours = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (over));
        const auto weights = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (alphas));
        const auto lo = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, below), _mm_sub_epi16 (whole, _mm_unpacklo_epi8 (weights, zero))),
                                       _mm_unpacklo_epi8 (colours, zero));
        const auto hi = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, below), _mm_sub_epi16 (whole, _mm_unpackhi_epi8 (weights, zero))),
                                       _mm_unpackhi_epi8 (colours, zero));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to), _mm_packus_epi16 (lo, hi));
    };

    for (; numBytes >= 16; numBytes -= 16, pixels += 16, colour += 16, alpha += 16)
        blend16 (pixels, colour, alpha);

    if (numBytes > 0)
    {
        juce::uint8 last[16] = {}, lastColour[16] = {}, lastAlpha[16] = {};
        std::memcpy (last, pixels, (size_t) numBytes);
        std::memcpy (lastColour, colour, (size_t) numBytes);
        std::memcpy (lastAlpha, alpha, (size_t) numBytes);
        blend16 (last, lastColour, lastAlpha);
        std::memcpy (pixels, last, (size_t) numBytes);
    }
}
#else
inline juce::uint8 blendByte (juce::uint8 below, juce::uint8 over, juce::uint16 keep) noexcept
{
    // Sixteen bits suffice (255 * 256 < 65536), which lets the compiler blend
    // a whole chunk in a few vector instructions.
    const auto sum = (juce::uint16) (((juce::uint16) (below * keep) >> 8) + over);
    return (juce::uint8) (sum > 255 ? 255 : sum);
}

/** Blends colour over numPixels read from below and writes them to out (which may be below). */
void blendRun (const juce::uint8* below, juce::uint8* out, int numPixels, const RunColour& colour) noexcept
{
    // Whole chunks in a loop of fixed length, which the compiler vectorises.
    auto remaining = numPixels * bytesPerPixel;

    for (; remaining >= bytesPerChunk; remaining -= bytesPerChunk, below += bytesPerChunk, out += bytesPerChunk)
        for (int i = 0; i < bytesPerChunk; ++i)
            out[i] = blendByte (below[i], colour.bytes[i], colour.keep);

    for (int i = 0; i < remaining; ++i)
        out[i] = blendByte (below[i], colour.bytes[i], colour.keep);
}

/** Blends numBytes of premultiplied colour over the bytes of pixels, each
    byte of them keeping 256 minus its alpha byte of what lies beneath. */
void blendOverlayRun (juce::uint8* pixels, const juce::uint8* colour, const juce::uint8* alpha, int numBytes) noexcept
{
    for (int i = 0; i < numBytes; ++i)
        pixels[i] = blendByte (pixels[i], colour[i], (juce::uint16) (0x100 - alpha[i]));
}
#endif

/** The callback juce::EdgeTable::iterate drives, line by line: it blends
    the pixels beneath (from below) into out, which may be the same pixels.
    Single pixels go through JUCE's own pixel blend; runs through blendRun.
    When below is another picture, every pixel of area is written: those
    the table leaves out (or the hole holds) are copied, row by row, as the
    table's rows and runs pass them. */
class Blender
{
public:
    Blender (const juce::Image::BitmapData& belowPixels, const juce::Image::BitmapData& outPixels, juce::Rectangle<int> areaToWrite,
             juce::PixelARGB colour, juce::Rectangle<int> leftOut) noexcept
        : below (belowPixels), out (outPixels), copying (belowPixels.data != outPixels.data), area (areaToWrite),
          sourceColour (colour), fullRun (colour), hole (leftOut), row (areaToWrite.getY() - 1)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        copyRowsUpTo (y);
        row = y;
        copiedTo = area.getX();
        belowLine = below.getLinePointer (y);
        outLine = out.getLinePointer (y);
        holeOnLine = y >= hole.getY() && y < hole.getBottom();
    }

    /** Copies what is left of the area after the table's last row. */
    void finish() noexcept
    {
        copyRowsUpTo (area.getBottom());
    }

    void handleEdgeTablePixel (int x, int level) noexcept
    {
        copyUpTo (x + 1);

        if (! inHole (x))
            pixelAt (x)->blend (sourceColour, (juce::uint32) level);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        copyUpTo (x + 1);

        if (! inHole (x))
            pixelAt (x)->blend (sourceColour);
    }

    void handleEdgeTableLine (int x, int width, int level) noexcept
    {
        if (level >= 255)
        {
            blendAroundHole (x, width, fullRun);
            return;
        }

        auto colour = sourceColour;
        colour.multiplyAlpha (level);
        blendAroundHole (x, width, RunColour (colour));
    }

    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        blendAroundHole (x, width, fullRun);
    }

private:
    bool inHole (int x) const noexcept
    {
        return holeOnLine && x >= hole.getX() && x < hole.getRight();
    }

    juce::PixelRGB* pixelAt (int x) const noexcept
    {
        return reinterpret_cast<juce::PixelRGB*> (outLine + x * bytesPerPixel);
    }

    void copyUpTo (int end) noexcept
    {
        if (copying && end > copiedTo)
            std::memcpy (outLine + copiedTo * bytesPerPixel, belowLine + copiedTo * bytesPerPixel,
                         (size_t) ((end - copiedTo) * bytesPerPixel));

        copiedTo = std::max (copiedTo, end);
    }

    /** Ends the current row and copies every row before nextRow that the table passed by. */
    void copyRowsUpTo (int nextRow) noexcept
    {
        if (! copying)
            return;

        if (row >= area.getY())
            copyUpTo (area.getRight());

        for (auto y = row + 1; y < nextRow; ++y)
            std::memcpy (out.getLinePointer (y) + area.getX() * bytesPerPixel, below.getLinePointer (y) + area.getX() * bytesPerPixel,
                         (size_t) (area.getWidth() * bytesPerPixel));
    }

    void blendRunAt (int x, int width, const RunColour& colour) noexcept
    {
        copyUpTo (x);
        blendRun (belowLine + x * bytesPerPixel, outLine + x * bytesPerPixel, width, colour);
        copiedTo = x + width;
    }

    void blendAroundHole (int x, int width, const RunColour& colour) noexcept
    {
        const auto end = x + width;

        if (! holeOnLine || end <= hole.getX() || x >= hole.getRight())
        {
            blendRunAt (x, width, colour);
            return;
        }

        if (x < hole.getX())
            blendRunAt (x, hole.getX() - x, colour);

        copyUpTo (std::min (end, hole.getRight()));

        if (end > hole.getRight())
            blendRunAt (hole.getRight(), end - hole.getRight(), colour);
    }

    const juce::Image::BitmapData& below;
    const juce::Image::BitmapData& out;
    const bool copying;
    const juce::Rectangle<int> area;
    const juce::PixelARGB sourceColour;
    const RunColour fullRun;
    const juce::Rectangle<int> hole;
    int row, copiedTo = 0;
    const juce::uint8* belowLine = nullptr;
    juce::uint8* outLine = nullptr;
    bool holeOnLine = false;
};
} // namespace

void blendSolidColour (const juce::Image::BitmapData& rgbPixels, const juce::EdgeTable& edgeTable, juce::Colour colour,
                       juce::Rectangle<int> leftOut) noexcept
{
    jassert (rgbPixels.pixelFormat == juce::Image::RGB && rgbPixels.pixelStride == bytesPerPixel);

    if (colour.isTransparent())
        return;

    Blender blender (rgbPixels, rgbPixels, edgeTable.getMaximumBounds(), colour.getPixelARGB(), leftOut);
    edgeTable.iterate (blender);
}

void blendSolidColour (const juce::Image::BitmapData& below, const juce::Image::BitmapData& rgbPixels, const juce::EdgeTable& edgeTable,
                       juce::Colour colour, juce::Rectangle<int> leftOut) noexcept
{
    jassert (rgbPixels.pixelFormat == juce::Image::RGB && rgbPixels.pixelStride == bytesPerPixel);
    jassert (below.pixelFormat == juce::Image::RGB && below.pixelStride == bytesPerPixel && below.data != rgbPixels.data);

    // A clear colour blends nothing: the whole area is copied.
    Blender blender (below, rgbPixels, edgeTable.getMaximumBounds(), colour.getPixelARGB(), leftOut);

    if (! colour.isTransparent())
        edgeTable.iterate (blender);

    blender.finish();
}

//==============================================================================
void RgbOverlay::setPicture (const juce::Image& argbPicture)
{
    jassert (argbPicture.getFormat() == juce::Image::ARGB);
    width = argbPicture.getWidth();
    height = argbPicture.getHeight();

    // Only the drawn columns are written, and only they are ever read.
    const auto numBytes = (size_t) (width * height * bytesPerPixel);
    colour.resize (numBytes);
    alpha.resize (numBytes);
    drawnColumns.resize ((size_t) height);

    const juce::Image::BitmapData pixels (argbPicture, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

        // A pixel of all zeros leaves what lies beneath as it is.
        auto first = 0, end = width;

        while (first < end && line[first].getNativeARGB() == 0)
            ++first;

        while (end > first && line[end - 1].getNativeARGB() == 0)
            --end;

        drawnColumns[(size_t) y] = { first, end };
        auto* colourBytes = colour.data() + (size_t) ((y * width + first) * bytesPerPixel);
        auto* alphaBytes = alpha.data() + (size_t) ((y * width + first) * bytesPerPixel);

        for (auto x = first; x < end; ++x, colourBytes += bytesPerPixel, alphaBytes += bytesPerPixel)
        {
            juce::PixelRGB rgb;
            rgb.set (line[x]);
            std::memcpy (colourBytes, &rgb, bytesPerPixel);
            alphaBytes[0] = alphaBytes[1] = alphaBytes[2] = line[x].getAlpha();
        }
    }
}

void RgbOverlay::blendOver (const juce::Image::BitmapData& rgbPixels, juce::Point<int> origin, juce::Rectangle<int> area,
                            juce::Rectangle<int> leftOut) const noexcept
{
    jassert (rgbPixels.pixelFormat == juce::Image::RGB && rgbPixels.pixelStride == bytesPerPixel);

    const auto placed = juce::Rectangle<int> (origin.x, origin.y, width, height)
                            .getIntersection (area)
                            .getIntersection ({ rgbPixels.width, rgbPixels.height });

    for (int y = placed.getY(); y < placed.getBottom(); ++y)
    {
        const auto row = y - origin.y;
        const auto columns = (drawnColumns[(size_t) row] + origin.x).getIntersectionWith (placed.getHorizontalRange());
        const auto hole = y >= leftOut.getY() && y < leftOut.getBottom() ? leftOut.getHorizontalRange().getIntersectionWith (columns)
                                                                          : juce::Range<int>();

        const auto blendColumns = [&] (juce::Range<int> part)
        {
            if (part.isEmpty())
                return;

            const auto offset = (size_t) ((row * width + part.getStart() - origin.x) * bytesPerPixel);
            blendOverlayRun (rgbPixels.getPixelPointer (part.getStart(), y), colour.data() + offset, alpha.data() + offset,
                             part.getLength() * bytesPerPixel);
        };

        if (hole.isEmpty())
        {
            blendColumns (columns);
            continue;
        }

        blendColumns ({ columns.getStart(), hole.getStart() });
        blendColumns ({ hole.getEnd(), columns.getEnd() });
    }
}
