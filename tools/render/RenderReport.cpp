/*
 * Draws a render timeline as a fixed picture: a heading, a level lane, a logarithmic pitch lane,
 * seven cut lanes and a time axis, all laid out in design units by the constants below. draw makes
 * a software ARGB image of the design size times scale, scales its Graphics by the same factor and
 * hands it to Painter, which fills the background and then paints each part in turn. Painter maps
 * column i of the timeline to an x range between plotLeft and plotRight and rounds its edges to
 * whole device pixels. columnsAt, pitchLane and pitchY expose the same geometry, so callers can
 * size a timeline to one column per pixel and place things on the pitch axis.
 */
#include "RenderReport.h"

#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
// Horizontal extent of every lane in design units; the lane titles and scale labels sit in the
// margin to the left of plotLeft.
constexpr float plotLeft = 150.0f, plotRight = 1160.0f;
constexpr float levelTop = 104.0f, levelHeight = 150.0f;
constexpr float pitchTop = 276.0f, pitchHeight = 170.0f;
// Cut rows start at cutsTop and advance by cutRowStep, 4 units more than a row's height, which
// leaves a gap between rows; rows after the shelf move down by a further cutGroupGap.
constexpr float cutsTop = 494.0f, cutRowHeight = 22.0f, cutRowStep = 26.0f, cutGroupGap = 10.0f;

// Floor of the level lane: a gain at or below -60 dB is drawn on the lane's bottom edge.
constexpr float levelFloorDb = -60.0f;
constexpr float lowestPitchHz = 40.0f, highestPitchHz = 1600.0f;
// A cut of -12 dB reaches the end of the colour gradient; deeper cuts clamp to that same colour.
constexpr float deepestCutDb = -12.0f; // and deeper

// The order is load-bearing: cutOf reads rows 0 to 3 from harmonicCutDb and rows 4, 5 and 6 as
// shelf, presence and resonance.
const juce::StringArray cutNames { "Harmonic 1", "Harmonic 2", "Harmonic 3", "Harmonic 4", "Shelf", "Presence", "Resonance" };
// The shelf closes the first group of rows; cutRowTop adds the group gap only to rows after it.
constexpr int shelfRow = 4;

/** The cut of row (in cutNames' order) in a column. */
float cutOf (const RenderTimeline::Column& column, int row)
{
    // Rows 0 to 3 reach the default case and index the four harmonic cuts.
    switch (row)
    {
        case 4: return column.shelfCutDb;
        case 5: return column.presenceCutDb;
        case 6: return column.resonanceCutDb;
        default: return column.harmonicCutDb[(size_t) row];
    }
}

float cutRowTop (int row)
{
    // Example: row 4 gives 494 + 4 * 26 = 598, row 5 gives 494 + 130 + 10 = 634, so the extra gap
    // falls between shelf and presence.
    return cutsTop + (float) row * cutRowStep + (row > shelfRow ? cutGroupGap : 0.0f);
}

float levelY (float gain)
{
    // A zero gain becomes the floor, and jlimit draws a peak above full scale on the top edge.
    // Example: gain 0.5 is about -6.02 dB, so y = 104 + 150 * 6.02 / 60, about 119.
    const auto db = juce::jlimit (levelFloorDb, 0.0f, juce::Decibels::gainToDecibels (gain, levelFloorDb));
    return levelTop + levelHeight * db / levelFloorDb;
}

/** How deep cuts look: untouched is the lane's own pale blue, the deepest a dark violet. */
juce::ColourGradient cutColours (const tvui::Palette& palette)
{
    // The gradient runs from 0 to 1 along x, so getColourAtPosition can take a depth from 0 to 1
    // directly. It starts at the lane's own fill colour, so shallow cuts blend into the lane.
    juce::ColourGradient gradient (palette.blue1, 0.0f, 0.0f, palette.violet2, 1.0f, 0.0f, false);
    gradient.addColour (0.15, palette.blue4);
    gradient.addColour (0.4, palette.blue7);
    gradient.addColour (0.7, palette.violet0);
    return gradient;
}

/** A time on the axis: tenths of seconds for short renders, seconds up to a
    minute, then m:ss (or h:mm:ss) throughout. */
juce::String timeText (double seconds, double step, double total)
{
    // timeStep returns a step below one second only for renders of ten seconds or less, and then
    // labels get one decimal.
    if (step < 1.0)
        return juce::String (seconds, 1) + " s";

    // Rounding to the nearest second comes before the split, so 59.6 s is labelled as 60.
    const auto whole = (int) std::lround (seconds);
    if (total < 60.0)
        return juce::String (whole) + " s";

    // Example: 3725 s gives 1:02:05, and 125 s in a render longer than a minute gives 2:05.
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;
    return (hours > 0 ? juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) : juce::String (minutes))
         + ":" + juce::String (secs).paddedLeft ('0', 2);
}

double timeStep (double seconds)
{
    // Takes the smallest step that leaves at most ten intervals. Example: 45 s is 22.5 steps of 2
    // s but 9 steps of 5 s, so 5 s.
    for (const auto step : { 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0 })
        if (seconds / step <= 10.0)
            return step;

    // Past 18000 s the step is a whole number of hours that keeps ten intervals or fewer. Example:
    // 40000 s gives 3600 * ceil (1.11) = 7200 s.
    return 3600.0 * std::ceil (seconds / 36000.0);
}

// Holds references to the Graphics and the timeline, so it must not outlive either; one paint call
// draws the whole report.
class Painter
{
public:
    // pixelsPerUnit equals the scale of the transform set in draw, so dividing a rounded x * scale
    // by scale lands on a device pixel edge.
    Painter (juce::Graphics& graphics, const RenderTimeline& timelineToDraw, float pixelsPerUnit)
        : g (graphics), timeline (timelineToDraw), columns (timelineToDraw.getColumns()), scale (pixelsPerUnit)
    {
    }

    void paint (const juce::String& title, const juce::String& details)
    {
        // The background goes first because every lane and label is painted over it.
        g.fillAll (palette.blue0);
        paintHeading (title, details);
        paintLevels();
        paintPitch();
        paintCuts();
        paintTimeAxis();
    }

private:
    juce::Font font (const char* name, const char* fallback, float emSize) const
    {
        return fonts->getFont (name, fallback, emSize);
    }

    void text (const juce::String& s, juce::Rectangle<float> area, juce::Justification justification,
               const juce::Font& f, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (f);
        g.drawText (s, area, justification, false);
    }

    /** x at the left edge of column i, on a pixel boundary so that
        neighbouring columns meet without a seam. */
    float columnX (size_t i) const
    {
        // Example: 1010 columns at scale 1 are one unit each, and column 3 starts at 153; at scale
        // 2 the edge is rounded to the nearest half unit.
        const auto x = plotLeft + (plotRight - plotLeft) * (float) i / (float) columns.size();
        // Both edges of every column come from this one function, so the right edge of column i
        // equals the left edge of column i + 1.
        return std::round (x * scale) / scale;
    }

    // Line and dot series use the centre between the two snapped edges.
    float columnCentre (size_t i) const { return 0.5f * (columnX (i) + columnX (i + 1)); }

    void paintLane (juce::Rectangle<float> lane)
    {
        g.setColour (palette.blue1);
        g.fillRect (lane);
        g.setColour (palette.blue3);
        g.drawRect (lane, 1.0f);
    }

    void paintLaneTitle (const juce::String& name, float top)
    {
        text (name, { 40.0f, top, 100.0f, 20.0f }, juce::Justification::centredLeft,
              font ("Rubik-Medium", "Rubik", 14.0f), palette.blue9);
    }

    void paintScaleMark (const juce::String& label, float y, bool major)
    {
        g.setColour (palette.blue3.withAlpha (major ? 1.0f : 0.6f));
        // The line is one device pixel thick and floored to a pixel row, so it stays sharp at any
        // scale.
        g.fillRect (juce::Rectangle<float> (plotLeft, std::floor (y * scale) / scale, plotRight - plotLeft, 1.0f / scale));
        text (label, { plotLeft - 58.0f, y - 8.0f, 50.0f, 16.0f }, juce::Justification::centredRight,
              font ("Rubik-Regular", "Rubik", 11.0f), major ? palette.blue6 : palette.blue5);
    }

    // x is updated in place to just past this entry, so consecutive calls lay the entries out in a
    // row. Example: a label 60 units wide advances x by 104.
    void paintLegendEntry (float& x, float y, juce::Colour colour, const juce::String& label, bool dot)
    {
        g.setColour (colour);
        if (dot)
            g.fillEllipse (x, y + 4.0f, 8.0f, 8.0f);
        else
            g.fillRoundedRectangle (x, y + 6.0f, 16.0f, 4.0f, 2.0f);

        const auto f = font ("Rubik-Regular", "Rubik", 12.0f);
        const auto width = juce::GlyphArrangement::getStringWidth (f, label);
        text (label, { x + 22.0f, y, width + 2.0f, 16.0f }, juce::Justification::centredLeft, f, palette.blue8);
        x += 22.0f + width + 22.0f;
    }

    void paintHeading (const juce::String& title, const juce::String& details)
    {
        text ("RENDER REPORT", { 40.0f, 22.0f, 300.0f, 30.0f }, juce::Justification::centredLeft,
              font ("Glory-ExtraBold", "Glory", 26.0f), palette.blue9);
        text (title, { 250.0f, 22.0f, 910.0f, 30.0f }, juce::Justification::centredLeft,
              font ("Rubik-Medium", "Rubik", 17.0f), palette.blue8);
        text (details, { 40.0f, 56.0f, 1120.0f, 20.0f }, juce::Justification::centredLeft,
              font ("ProximaNova-Regular", "Proxima", 14.0f), palette.blue6);
    }

    void paintLevels()
    {
        const juce::Rectangle<float> lane (plotLeft, levelTop, plotRight - plotLeft, levelHeight);
        paintLane (lane);
        paintLaneTitle ("Level", levelTop);
        text ("dBFS", { 40.0f, levelTop + 20.0f, 100.0f, 16.0f }, juce::Justification::centredLeft,
              font ("Rubik-Regular", "Rubik", 11.0f), palette.blue6);

        // Marks at 0, -12, -24, -36, -48 and -60 dB, and only 0 is major. Example: -12 dB lands at
        // 104 + 150 * 12 / 60 = 134.
        for (int db = 0; db >= (int) levelFloorDb; db -= 12)
            paintScaleMark (juce::String (db), levelTop + levelHeight * (float) db / levelFloorDb, db == 0);

        juce::Path input, output;
        // The input outline starts at the bottom left, steps flat across each column and is closed
        // back along the bottom, so it fills as an area.
        input.startNewSubPath (plotLeft, levelTop + levelHeight);

        for (size_t i = 0; i < columns.size(); ++i)
        {
            const auto& column = columns[i];
            input.lineTo (columnX (i), levelY (column.inputPeak));
            input.lineTo (columnX (i + 1), levelY (column.inputPeak));

            // The output peak is a polyline through the column centres, drawn as a stroke over the
            // input area.
            const juce::Point<float> out (columnCentre (i), levelY (column.outputPeak));
            // The first column opens the subpath; with no columns the output path stays empty.
            if (i == 0)
                output.startNewSubPath (out);
            else
                output.lineTo (out);
        }

        input.lineTo (plotRight, levelTop + levelHeight);
        input.closeSubPath();

        // The clip keeps the rounded stroke inside the lane, and restoreState removes the clip
        // again before the legend is drawn.
        g.saveState();
        g.reduceClipRegion (lane.toNearestInt());
        g.setColour (palette.blue4);
        g.fillPath (input);
        g.setColour (palette.violet0);
        g.strokePath (output, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.restoreState();

        auto x = 620.0f;
        paintLegendEntry (x, levelTop - 20.0f, palette.blue4, "input peak", false);
        paintLegendEntry (x, levelTop - 20.0f, palette.violet0, "output peak", false);
    }

    void paintPitch()
    {
        // The same rectangle is returned by the public pitchLane, so the pitch drawing and callers
        // agree on its position.
        const auto lane = RenderReport::pitchLane();
        paintLane (lane);
        paintLaneTitle ("Pitch", pitchTop);
        text ("Hz", { 40.0f, pitchTop + 20.0f, 100.0f, 16.0f }, juce::Justification::centredLeft,
              font ("Rubik-Regular", "Rubik", 11.0f), palette.blue6);

        // Octave marks from 50 to 1600 Hz; 100 and 1600 are drawn as major.
        for (const auto hz : { 50, 100, 200, 400, 800, 1600 })
            paintScaleMark (juce::String (hz), RenderReport::pitchY ((float) hz), hz == 100 || hz == 1600);

        g.saveState();
        g.reduceClipRegion (lane.toNearestInt());

        // The fundamental the harmonic stage followed, a line where it had one.
        juce::Path fundamental;
        // Set only while consecutive columns have a fundamental; a column without one starts a new
        // subpath, so gaps are left open rather than bridged.
        bool drawing = false;
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const auto hz = columns[i].fundamentalHz;
            if (hz <= 0.0f)
            {
                drawing = false;
                continue;
            }

            const juce::Point<float> point (columnCentre (i), RenderReport::pitchY (hz));
            if (drawing)
                fundamental.lineTo (point);
            else
                fundamental.startNewSubPath (point);
            drawing = true;
        }

        g.setColour (palette.violet1.withAlpha (0.8f));
        g.strokePath (fundamental, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Each detection as a dot, as opaque as the analysis was confident.
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const auto& column = columns[i];
            // Columns with no pitch or no confidence get no dot.
            if (column.pitchHz <= 0.0f || column.pitchConfidence <= 0.0f)
                continue;

            // Alpha is at least 0.08, so even a faint detection stays visible.
            g.setColour (palette.blue7.withAlpha (juce::jlimit (0.08f, 1.0f, column.pitchConfidence)));
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ columnCentre (i), RenderReport::pitchY (column.pitchHz) }));
        }

        g.restoreState();

        auto x = 620.0f;
        paintLegendEntry (x, pitchTop - 20.0f, palette.blue7, "detected pitch (opacity: confidence)", true);
        paintLegendEntry (x, pitchTop - 20.0f, palette.violet1, "fundamental followed", false);
    }

    void paintCuts()
    {
        // One gradient serves both the cells and the depth bar, so the bar matches the lanes.
        const auto gradient = cutColours (palette);
        // The title sits 26 units above the first row, in line with the depth bar.
        paintLaneTitle ("Cuts", cutsTop - 26.0f);

        for (int row = 0; row < cutNames.size(); ++row)
        {
            const auto top = cutRowTop (row);
            const juce::Rectangle<float> lane (plotLeft, top, plotRight - plotLeft, cutRowHeight);
            paintLane (lane);
            text (cutNames[row], { 40.0f, top, plotLeft - 48.0f, cutRowHeight }, juce::Justification::centredLeft,
                  font ("Rubik-Regular", "Rubik", 12.0f), palette.blue8);

            for (size_t i = 0; i < columns.size(); ++i)
            {
                // Cuts are 0 or negative, and dividing by -12 dB maps them to 0..1. Example: -3 dB
                // gives 0.25; -18 dB gives 1.5, clamped to 1; a positive value clamps to 0.
                const auto depth = juce::jlimit (0.0f, 1.0f, cutOf (columns[i], row) / deepestCutDb);
                // A cell with no cut is left in the lane's own fill colour.
                if (depth <= 0.0f)
                    continue;

                g.setColour (gradient.getColourAtPosition (depth));
                // The cell is inset one unit at the top and bottom, so the lane's frame stays
                // visible.
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (columnX (i), top + 1.0f, columnX (i + 1), top + cutRowHeight - 1.0f));
            }
        }

        // The depth scale, beside the heading of the lanes.
        const juce::Rectangle<float> bar (880.0f, cutsTop - 20.0f, 180.0f, 10.0f);
        // The copy moves the gradient's ends from the unit coordinates used for lookups to the
        // bar's own left and right edges.
        auto barGradient = gradient;
        barGradient.point1 = bar.getTopLeft();
        barGradient.point2 = bar.getTopRight();
        g.setGradientFill (barGradient);
        g.fillRoundedRectangle (bar, 3.0f);
        const auto f = font ("Rubik-Regular", "Rubik", 11.0f);
        text ("cut depth", { bar.getX() - 120.0f, bar.getY() - 4.0f, 110.0f, 18.0f }, juce::Justification::centredRight, f, palette.blue8);
        text ("0 dB", { bar.getX() - 2.0f, bar.getY() - 22.0f, 40.0f, 16.0f }, juce::Justification::centredLeft, f, palette.blue6);
        // The right label follows deepestCutDb, so it reads "-12 dB".
        text (juce::String ((int) deepestCutDb) + " dB", { bar.getRight() - 40.0f, bar.getY() - 22.0f, 42.0f, 16.0f },
              juce::Justification::centredRight, f, palette.blue6);
    }

    void paintTimeAxis()
    {
        const auto seconds = timeline.getSeconds();
        const auto step = timeStep (seconds);
        const auto f = font ("Rubik-Regular", "Rubik", 11.0f);
        // Bottom of the last cut row: 494 + 6 * 26 + 10 + 22 = 682.
        const auto bottom = cutRowTop (cutNames.size() - 1) + cutRowHeight;

        // The 1e-9 tolerance lets the final tick appear when k * step comes out a hair above the
        // total. Example: 3 * 0.1 against a total of 0.3 s.
        for (int k = 0; k * step <= seconds + 1e-9; ++k)
        {
            const auto t = k * step;
            // Tick positions follow the timeline's duration in seconds, independent of the column
            // count.
            const auto x = plotLeft + (plotRight - plotLeft) * (float) (t / seconds);
            g.setColour (palette.blue5);
            g.fillRect (juce::Rectangle<float> (x - 0.5f, bottom + 2.0f, 1.0f, 6.0f));
            text (timeText (t, step, seconds), { x - 40.0f, bottom + 10.0f, 80.0f, 16.0f }, juce::Justification::centredTop, f, palette.blue6);
        }

        text ("Time", { 40.0f, bottom + 8.0f, 100.0f, 20.0f }, juce::Justification::centredLeft,
              font ("Rubik-Medium", "Rubik", 14.0f), palette.blue9);
    }

    juce::Graphics& g;
    const RenderTimeline& timeline;
    const std::vector<RenderTimeline::Column>& columns;
    float scale;
    tvui::Palette palette;
    std::shared_ptr<tvui::EmbeddedFonts> fonts = tvui::EmbeddedFonts::getInstance();
};
} // namespace

int RenderReport::columnsAt (float scale)
{
    // One column per device pixel across the plot: 1010 at scale 1, 2020 at scale 2.
    return juce::roundToInt ((plotRight - plotLeft) * scale);
}

juce::Rectangle<float> RenderReport::pitchLane()
{
    return { plotLeft, pitchTop, plotRight - plotLeft, pitchHeight };
}

float RenderReport::pitchY (float hz)
{
    // 40 Hz gives 0 and 1600 Hz gives 1; frequencies outside that range clamp to the lane's edges.
    // Example: 200 Hz gives ln 5 / ln 40, about 0.436, so y is about 276 + 170 * 0.564, or 372.
    const auto position = std::log (hz / lowestPitchHz) / std::log (highestPitchHz / lowestPitchHz);
    return pitchTop + pitchHeight * (1.0f - juce::jlimit (0.0f, 1.0f, position));
}

juce::Image RenderReport::draw (const RenderTimeline& timeline, const juce::String& title, const juce::String& details, float scale)
{
    // The image starts cleared and is then filled by Painter. A software image makes the pixels
    // independent of any native renderer.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    // The transform lets Painter work entirely in design units.
    g.addTransform (juce::AffineTransform::scale (scale));
    Painter (g, timeline, scale).paint (title, details);
    return image;
}
