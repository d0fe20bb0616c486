/*
 * Draws an input meter (index 0) and an output meter (index 1) as columns of square segments with
 * a dB scale, captions and peak readouts, and repaints only for changes a viewer could see.
 * setLevels and updateMaxPeak store a meter's levels or its highest peak, recompute each segment's
 * state into stateCache and the readout in tenths of a dB, and repaint only when one of them
 * changed. resized turns the component's size into unit, the segment side, and derives origins,
 * shadows, fonts and sprites from it; paint and getSegmentOrigin read those values, so resized
 * must run first. paint rebuilds the sprites when the display's pixel scale differs from theirs,
 * then blits one sprite per segment, and a click resets the highest peaks.
 */
#include "displays/MeterComponent.h"

namespace
{
// Design units, in segment sides: the readout above the segments, the gap
// between segments, the gap above the caption and the caption row.
constexpr float readoutRow = 3.8f;
constexpr float segmentGap = 0.25f;
constexpr float captionGap = 2.125f;
constexpr float captionRow = 2.625f;

// Width of the drawing right of the scale: from the input meter's ticks, or,
// with the input hidden, from the output meter's ticks, to the right edge.
// The meter keeps it within 70 % of the width, leaving the rest to the labels.
constexpr float widthWithInput = 9.75f;
constexpr float widthWithoutInput = 8.8125f;
constexpr float meterWidthShare = 0.7f;

// How far the output meter's ticks and columns sit right of the input meter's,
// and a meter's first column right of its ticks.
constexpr float outputMeterOffset = 4.625f;
constexpr float columnFromTicks = 1.875f;

constexpr float silentReadoutDb = -50.0f;
constexpr int silentReadoutTenths = -1000;
} // namespace

// styles holds one style per segment state, indexed by the state's value as rebuildSprites and
// paint index it: a fill and an inner-shadow colour, the first with a transparent shadow.
MeterComponent::MeterComponent (const tvui::Palette& paletteToUse, const MeterConfig& configToUse,
                                std::vector<ScaleMark> marks)
    : palette (paletteToUse),
      config (configToUse),
      scaleMarks (std::move (marks)),
      styles { { { palette.blue3, juce::Colours::transparentBlack },
                 { palette.violet0, palette.violet1 },
                 { palette.violet1, palette.violet2 },
                 { palette.blue7, palette.blue8 } } },
      fonts (tvui::EmbeddedFonts::getInstance())
{
}

float MeterComponent::topDb() const noexcept
{
    // Over-range segments, when there are any, extend the scale by overRangeDb above maxDb.
    return config.maxDb + (config.overSegmentCount > 0 ? config.overRangeDb : 0.0f);
}

float MeterComponent::segmentDb (int segmentIndex) const noexcept
{
    const auto n = totalSegments();

    if (n < 2)
        return config.maxDb;

    // Linear from topDb at index 0 down to minDb at the last index: with maxDb 0, overRangeDb 3,
    // minDb -60 and 22 segments, segment i sits at 3 - 3i dB.
    return topDb() - (topDb() - config.minDb) * (float) segmentIndex / (float) (n - 1);
}

int MeterComponent::markerIndex (float db) const noexcept
{
    const auto range = topDb() - config.minDb;

    if (range <= 0.0f)
        return 0;

    const auto n = totalSegments();
    // The inverse of segmentDb, rounded to the nearest segment and clamped: in the example above,
    // -30 dB gives round (21 * 33 / 63) = 11.
    return juce::jlimit (0, juce::jmax (0, n - 1), juce::roundToInt ((float) (n - 1) * (topDb() - db) / range));
}

MeterComponent::SegmentState MeterComponent::stateFor (const Levels& l, int segmentIndex) const noexcept
{
    const auto level = segmentDb (segmentIndex);

    // Segments above maxDb only show whether the peak reached them, as hold or off; they never
    // carry the rms or hold markers.
    if (totalSegments() >= 2 && level > config.maxDb)
        return l.peakDb >= level ? SegmentState::hold : SegmentState::off;

    // Hold wins when hold and rms land on one segment; a level at or below minDb places no marker,
    // so silence shows none. Otherwise a segment lights once the peak reaches its dB.
    if (l.holdDb > config.minDb && segmentIndex == markerIndex (l.holdDb))
        return SegmentState::hold;

    if (l.rmsDb > config.minDb && segmentIndex == markerIndex (l.rmsDb))
        return SegmentState::rms;

    return l.peakDb >= level ? SegmentState::lit : SegmentState::off;
}

MeterComponent::SegmentState MeterComponent::getSegmentState (int meterIndex, int segmentIndex) const noexcept
{
    jassert (juce::isPositiveAndBelow (meterIndex, meterCount));
    return stateFor (levels[(size_t) meterIndex], segmentIndex);
}

juce::String MeterComponent::getReadoutText (int meterIndex) const
{
    const auto peak = maxPeakDb[(size_t) meterIndex];
    // Peaks at or below -50 dB read "-inf"; others show one decimal.
    return peak <= silentReadoutDb ? juce::String ("-inf") : juce::String ((double) peak, 1);
}

juce::String MeterComponent::getSpokenReadout() const
{
    const auto text = getReadoutText (1);
    // The screen reader hears the output meter's readout only.
    return text == "-inf" ? juce::String ("silence") : text + " dB";
}

namespace
{
/** The meter as a screen reader finds it: a read-only text, the readout. */
class MeterAccessibility final : public juce::AccessibilityHandler
{
public:
    explicit MeterAccessibility (MeterComponent& meter)
        : juce::AccessibilityHandler (meter, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
                                      { std::make_unique<Readout> (meter) })
    {
    }

private:
    class Readout final : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit Readout (const MeterComponent& m)
            : meter (m)
        {
        }

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return meter.getSpokenReadout(); }
        void setValueAsString (const juce::String&) override {}

    private:
        const MeterComponent& meter;
    };
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> MeterComponent::createAccessibilityHandler()
{
    return std::make_unique<MeterAccessibility> (*this);
}

juce::Colour MeterComponent::getReadoutColour (int meterIndex) const noexcept
{
    // Readouts above 0 dB turn violet.
    return maxPeakDb[(size_t) meterIndex] > 0.0f ? palette.violet0 : palette.blue6;
}

juce::Point<float> MeterComponent::getSegmentOrigin (int meterIndex, int segmentIndex) const noexcept
{
    // The input's first column is 1.875 units right of x0, the output's 6.5; rows step by pitch,
    // 1.25 units.
    const auto columnX = x0 + ((meterIndex == 0 ? 0.0f : outputMeterOffset) + columnFromTicks) * unit;
    return { columnX, y0 + (float) segmentIndex * pitch };
}

//==============================================================================
bool MeterComponent::refreshStateCache (int meterIndex)
{
    auto& cache = stateCache[(size_t) meterIndex];
    // A cache of another size, such as the empty one reset or resized leaves when there are
    // segments, counts as changed, so the next update repaints.
    const auto n = (size_t) juce::jmax (0, totalSegments());
    auto changed = false;

    if (cache.size() != n)
    {
        cache.assign (n, 0);
        changed = true;
    }

    for (size_t i = 0; i < n; ++i)
    {
        const auto state = (int) getSegmentState (meterIndex, (int) i);

        if (cache[i] != state)
        {
            cache[i] = state;
            changed = true;
        }
    }

    return changed;
}

void MeterComponent::refreshReadout (int meterIndex, bool segmentsChanged)
{
    const auto peak = maxPeakDb[(size_t) meterIndex];
    // Tenths match the one-decimal text: peaks of -12.34 and -12.36 give -123 and -124, while
    // -12.31 and -12.34 both give -123 and ask for no repaint by themselves. Every silent peak
    // shares the -1000 sentinel.
    const auto tenths = peak <= silentReadoutDb ? silentReadoutTenths : juce::roundToInt (peak * 10.0f);

    if (tenths != readoutTenths[(size_t) meterIndex])
    {
        readoutTenths[(size_t) meterIndex] = tenths;
        requestRepaint();
    }
    else if (segmentsChanged)
    {
        requestRepaint();
    }
}

void MeterComponent::setLevels (int meterIndex, float peakDb, float rmsDb, float holdDb)
{
    jassert (juce::isPositiveAndBelow (meterIndex, meterCount));
    levels[(size_t) meterIndex] = { peakDb, rmsDb, holdDb };
    refreshReadout (meterIndex, refreshStateCache (meterIndex));
}

void MeterComponent::updateMaxPeak (int meterIndex, float peakDb)
{
    jassert (juce::isPositiveAndBelow (meterIndex, meterCount));

    // Only a higher peak is taken; NaN fails the comparison and is ignored as well.
    if (! (peakDb > maxPeakDb[(size_t) meterIndex]))
        return;

    maxPeakDb[(size_t) meterIndex] = peakDb;
    refreshReadout (meterIndex, refreshStateCache (meterIndex));
}

void MeterComponent::reset()
{
    // -100 lies below the -50 dB silence threshold, so both readouts go back to "-inf", matching
    // the sentinel stored in readoutTenths.
    maxPeakDb.fill (-100.0f);

    for (auto& cache : stateCache)
        cache.clear();

    readoutTenths.fill (silentReadoutTenths);
    requestRepaint();
}

void MeterComponent::setShowInputMeter (bool shouldShow)
{
    if (shouldShow == showInputMeter)
        return;

    showInputMeter = shouldShow;
    // unit and x0 depend on which meters are shown, so the layout is redone.
    resized();
    requestRepaint();
}

void MeterComponent::mouseDown (const juce::MouseEvent&)
{
    reset();
}

void MeterComponent::requestRepaint()
{
    ++repaintRequestCount;
    repaint();
}

//==============================================================================
void MeterComponent::resized()
{
    const auto n = (float) totalSegments();
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Height in segment sides: n segments, n - 1 gaps of 0.25, then the readout and caption rows.
    // With 22 segments: 22 + 5.25 + 3.8 + 2.125 + 2.625 = 35.8.
    const auto designHeight = segmentGap * (n - 1.0f) + n + readoutRow + captionGap + captionRow;

    // unit fits both the height and 70 % of the width: a 200 by 358 component with the input shown
    // gives min (358 / 35.8, 140 / 9.75) = min (10, 14.36) = 10.
    unit = juce::jmax (0.0f, juce::jmin (h / designHeight,
                                         meterWidthShare * w / (showInputMeter ? widthWithInput : widthWithoutInput)));
    pitch = 1.25f * unit;
    // With the input hidden, x0 moves a further outputMeterOffset left, so the output's ticks at
    // x0 + 4.625 units still sit widthWithoutInput from the right edge. y0 centres the design
    // vertically, the readout row above it.
    x0 = w - (showInputMeter ? widthWithInput : widthWithoutInput + outputMeterOffset) * unit;
    y0 = readoutRow * unit + (h - designHeight * unit) / 2.0f;
    captionTop = y0 + n * unit + segmentGap * unit * (n - 1.0f) + captionGap * unit;

    // Shadow sizes are 16ths of unit, at least one pixel: unit 16 gives radius 4 and distance 2.
    // Every state after the first gets four shadows, one per side of the square.
    const auto radius = juce::jmax (1, juce::roundToInt (4.0f * unit / 16.0f));
    const auto distance = juce::jmax (1, juce::roundToInt (2.0f * unit / 16.0f));

    for (size_t state = 1; state < stateCount; ++state)
    {
        const auto colour = styles[state].innerShadow;
        innerShadows[state].setParameters ({ { colour, radius, { distance, 0 }, 0 },
                                             { colour, radius, { 0, -distance }, 0 },
                                             { colour, radius, { -distance, 0 }, 0 },
                                             { colour, radius, { 0, distance }, 0 } });
    }

    // Sprites are rebuilt at the scale of the last paint; paint rebuilds again if the display's
    // scale differs.
    rebuildSprites (spriteScale);

    // Emptied caches and sentinel readouts make the next update report a change and repaint.
    for (auto& cache : stateCache)
        cache.clear();

    readoutTenths.fill (silentReadoutTenths);

    labelFonts = { fonts->getFont ("Rubik-Regular", "Rubik", 2.23f * unit),
                   fonts->getFont ("Rubik-Regular", "Rubik", 1.84f * unit), 2.23f * unit, 1.84f * unit };
    captionFont = fonts->getFont ("Rubik-Regular", "Rubik", 2.23f * unit);
    readoutFont = fonts->getFont ("Rubik-Regular", "Rubik", 2.2f * unit);
}

void MeterComponent::rebuildSprites (float physicalScale)
{
    spriteScale = physicalScale;
    ++spriteBuildCount;

    if (unit <= 0.0f)
    {
        sprites.fill ({});
        return;
    }

    // Each sprite holds one segment at physical resolution; paint blits it 1:1,
    // so the square keeps its true size and stays sharp on dense displays.
    const auto side = juce::jmax (1, (int) std::ceil (unit * physicalScale));
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, unit, unit);

    // Each sprite's side is unit in physical pixels, rounded up: unit 10 at scale 1.5 gives
    // 15-pixel sprites.
    for (size_t state = 0; state < stateCount; ++state)
    {
        sprites[state] = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (sprites[state]);
        g.addTransform (juce::AffineTransform::scale (physicalScale));
        g.setColour (styles[state].fill);
        g.fillPath (square);

        // The off sprite is a plain fill; every other state adds its inner shadow.
        if (state != (size_t) SegmentState::off)
            innerShadows[state].render (g, square);
    }
}

void MeterComponent::drawSprite (juce::Graphics& g, const juce::Image& sprite, const juce::AffineTransform& transform)
{
    // A sprite placed between pixels is clipped against the whole clip region
    // first: within a window's repaint that would cost more than the sprite.
    // A clip of just its pixels leaves every pixel as it was.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (sprite.getBounds().toFloat().transformedBy (transform).getSmallestIntegerContainer());
    g.drawImageTransformed (sprite, transform);
}

void MeterComponent::paint (juce::Graphics& g)
{
    if (unit <= 0.0f)
        return;

    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The first paint, or one at another pixel scale, rebuilds the sprites; the 1e-3 tolerance
    // ignores float noise in the scale.
    if (sprites.front().isNull() || std::abs (physicalScale - spriteScale) > 1.0e-3f)
        rebuildSprites (physicalScale);

    const auto u = unit;
    const auto n = totalSegments();
    const auto range = topDb() - config.minDb;

    // Scale
    const auto cx = showInputMeter ? x0 : x0 + outputMeterOffset * u;
    const auto lineThickness = juce::jmax (0.0625f * u, 0.5f);

    for (const auto& mark : scaleMarks)
    {
        // A mark's y is the centre of the segment row its dB falls on, by the same linear map as
        // segmentDb but unrounded; a range of zero or less puts every mark at y0.
        const auto y = range <= 0.0f ? y0 : y0 + 0.5f * u + (float) (n - 1) * pitch * (topDb() - mark.value) / range;
        drawScaleLabel (g, mark, y, cx - 0.5f * u, labelFonts, palette);

        g.setColour (palette.blue6);
        g.drawLine (cx, y, cx + 1.375f * u, y, lineThickness);

        if (showInputMeter)
            g.drawLine (cx + outputMeterOffset * u, y, cx + 6.0f * u, y, lineThickness);
    }

    // Undoes the sprites' physical scale, so their side pixels cover unit logical units and land
    // 1:1 on the device.
    const auto spriteToLogical = juce::AffineTransform::scale (1.0f / spriteScale);

    // The input meter is drawn only when shown.
    for (int meter = showInputMeter ? 0 : 1; meter < meterCount; ++meter)
    {
        // Segments: both columns of a meter show the same states.
        for (int i = 0; i < n; ++i)
        {
            const auto& sprite = sprites[(size_t) getSegmentState (meter, i)];
            const auto origin = getSegmentOrigin (meter, i);
            drawSprite (g, sprite, spriteToLogical.translated (origin));
            // Each meter has two columns, 1.25 units apart.
            drawSprite (g, sprite, spriteToLogical.translated (origin.x + 1.25f * u, origin.y));
        }

        const auto columnX = getSegmentOrigin (meter, 0).x;

        g.setColour (palette.blue6);
        g.setFont (captionFont);
        g.drawText (meter == 0 ? "In" : "Out", juce::Rectangle<float> (columnX - 0.875f * u, captionTop, 4.0f * u, captionRow * u),
                    juce::Justification::centred, false);

        g.setColour (getReadoutColour (meter));
        g.setFont (readoutFont);
        // The readout sits 4 units above the top segment, in the readout row.
        g.drawText (getReadoutText (meter), juce::Rectangle<float> (columnX - 2.375f * u, y0 - 4.0f * u, 6.0f * u, 2.6f * u),
                    juce::Justification::centred, false);
    }
}
