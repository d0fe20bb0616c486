/*
 * Blends one solid colour into a 3-byte-per-pixel RGB image wherever an edge table covers it,
 * skipping the pixels of one rectangle. blendSolidColour wraps the colour in a Blender and hands
 * it to EdgeTable::iterate, which calls setEdgeTableYPos once per line and then the pixel and run
 * callbacks for that line. Partly covered single pixels go through PixelRGB::blend; runs go
 * through blendRun, which works on 16-byte SSE2 blocks when the compiler targets SSE2 and on a
 * fixed-length scalar loop otherwise. Both compute (below * keep >> 8) + colour byte, saturated at
 * 255.
 */
#include "displays/EdgeTableBlend.h"

#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr int pixelsPerChunk = 16;
constexpr int bytesPerPixel = 3;
// 48 bytes is the shortest span that is both whole pixels and whole 16-byte blocks, so the
// colour's repeating pattern restarts at each chunk.
constexpr int bytesPerChunk = pixelsPerChunk * bytesPerPixel;

static_assert (sizeof (juce::PixelRGB) == bytesPerPixel);

/** One colour's bytes repeated over a chunk of pixels, and the weight the
    pixels beneath keep: the per-channel form of PixelRGB::blend (PixelARGB). */
struct RunColour
{
    // keep is 256 - alpha: alpha 255 keeps 1/256 of each byte beneath, which the shift drops to 0;
    // alpha 128 turns a 200 beneath into 100 before the colour's byte is added.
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

    void blend16 (juce::uint8* bytes, int part) const noexcept
    {
        const auto zero = _mm_setzero_si128();
        auto* at = reinterpret_cast<__m128i*> (bytes);
        const auto below = _mm_loadu_si128 (at);
        const auto lo = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpacklo_epi8 (zero, below), keep), low[part]);
        const auto hi = _mm_add_epi16 (_mm_mulhi_epu16 (_mm_unpackhi_epi8 (zero, below), keep), high[part]);
        _mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
    }

    __m128i keep, low[3], high[3];
};

void blendRun (juce::uint8* bytes, int numPixels, const RunColour& colour) noexcept
{
    // A chunk's 48 bytes are three blocks of 16, each with its part of the pattern.
    const VectorBlend vector (colour);
    // Runs start on a pixel boundary, where the pattern starts, so part steps 0, 1, 2 and back in
    // step with the bytes: a 10-pixel run of 30 bytes is one block with part 0 and a 14-byte tail
    // with part 1.
    auto remaining = numPixels * bytesPerPixel;
    auto part = 0;

    for (; remaining >= 16; remaining -= 16, bytes += 16)
    {
        vector.blend16 (bytes, part);
        part = part == 2 ? 0 : part + 1;
    }

    if (remaining > 0)
    {
        // The tail is blended in a local 16-byte buffer so the full-width load and store never
        // touch bytes past the run; only the remaining bytes are copied back.
        juce::uint8 last[16];
        std::memcpy (last, bytes, (size_t) remaining);
        vector.blend16 (last, part);
        std::memcpy (bytes, last, (size_t) remaining);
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

void blendRun (juce::uint8* bytes, int numPixels, const RunColour& colour) noexcept
{
    // Whole chunks in a loop of fixed length, which the compiler vectorises.
    auto remaining = numPixels * bytesPerPixel;

    for (; remaining >= bytesPerChunk; remaining -= bytesPerChunk, bytes += bytesPerChunk)
        for (int i = 0; i < bytesPerChunk; ++i)
            bytes[i] = blendByte (bytes[i], colour.bytes[i], colour.keep);

    for (int i = 0; i < remaining; ++i)
        bytes[i] = blendByte (bytes[i], colour.bytes[i], colour.keep);
}
#endif

/** The callback juce::EdgeTable::iterate drives, line by line. Single pixels
    go through JUCE's own pixel blend; runs through blendRun. */
class Blender
{
public:
    Blender (const juce::Image::BitmapData& data, juce::PixelARGB colour, juce::Rectangle<int> leftOut) noexcept
        : pixels (data), sourceColour (colour), fullRun (colour), hole (leftOut)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        line = pixels.getLinePointer (y);
        // Whether the hole covers this line is found once per line, so the per-pixel checks
        // compare only x.
        holeOnLine = y >= hole.getY() && y < hole.getBottom();
    }

    void handleEdgeTablePixel (int x, int level) const noexcept
    {
        // level is the edge table's coverage, passed to PixelRGB::blend as it stands.
        if (! inHole (x))
            pixelAt (x)->blend (sourceColour, (juce::uint32) level);
    }

    void handleEdgeTablePixelFull (int x) const noexcept
    {
        if (! inHole (x))
            pixelAt (x)->blend (sourceColour);
    }

    void handleEdgeTableLine (int x, int width, int level) const noexcept
    {
        // Full coverage reuses the pattern built once in the constructor; any other level scales
        // the colour's alpha and builds a fresh 48-byte pattern for this one run.
        if (level >= 255)
        {
            blendAroundHole (x, width, fullRun);
            return;
        }

        auto colour = sourceColour;
        colour.multiplyAlpha (level);
        blendAroundHole (x, width, RunColour (colour));
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept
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
        return reinterpret_cast<juce::PixelRGB*> (line + x * bytesPerPixel);
    }

    void blendAroundHole (int x, int width, const RunColour& colour) const noexcept
    {
        const auto end = x + width;

        // A run that misses the hole is blended whole; one that overlaps it is split into the
        // pieces left and right of it. A run from 10 to 30 with a hole from 15 to 25 blends 10 to
        // 15 and 25 to 30; a run wholly inside the hole blends nothing.
        if (! holeOnLine || end <= hole.getX() || x >= hole.getRight())
        {
            blendRun (line + x * bytesPerPixel, width, colour);
            return;
        }

        if (x < hole.getX())
            blendRun (line + x * bytesPerPixel, hole.getX() - x, colour);

        if (end > hole.getRight())
            blendRun (line + hole.getRight() * bytesPerPixel, end - hole.getRight(), colour);
    }

    const juce::Image::BitmapData& pixels;
    const juce::PixelARGB sourceColour;
    const RunColour fullRun;
    const juce::Rectangle<int> hole;
    juce::uint8* line = nullptr;
    bool holeOnLine = false;
};
} // namespace

void blendSolidColour (const juce::Image::BitmapData& rgbPixels, const juce::EdgeTable& edgeTable, juce::Colour colour,
                       juce::Rectangle<int> leftOut) noexcept
{
    // The pixel and run code step 3 bytes per pixel, so the image must be RGB with that stride.
    jassert (rgbPixels.pixelFormat == juce::Image::RGB && rgbPixels.pixelStride == bytesPerPixel);

    // With alpha 0, keep would be 256 and every byte would come out unchanged, so the table is not
    // iterated at all.
    if (colour.isTransparent())
        return;

    Blender blender (rgbPixels, colour.getPixelARGB(), leftOut);
    edgeTable.iterate (blender);
}
