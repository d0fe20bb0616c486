#pragma once

#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"
#include "theme/ScaleMark.h"
#include "theme/Shadows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/** The range and segment count of a level meter. */
struct MeterConfig
{
    int segmentCount = 25; // segments in the main range
    float minDb = -24.0f; // level of the bottom segment
    float maxDb = 0.0f; // level of the top segment of the main range
    int overSegmentCount = 0; // extra segments above maxDb
    float overRangeDb = 6.0f; // range the extra segments cover
};

/** A segmented peak meter with a peak-hold segment, a dB scale on its left, a
    caption below and the highest peak since the last reset above. Meter 0 is
    the input pair (drawn only while showInputMeter is on), meter 1 the output.
    Segments are pre-rendered sprites, so a frame only blits them; the owner
    feeds levels once per frame and the meter repaints only when a segment or
    the readout changed. */
class MeterComponent final : public juce::Component
{
public:
    enum class SegmentState
    {
        off = 0,
        lit = 1,
        rms = 2,
        hold = 3
    };

    MeterComponent (const tvui::Palette&, const MeterConfig&, std::vector<ScaleMark>);

    void setLevels (int meterIndex, float peakDb, float rmsDb, float holdDb);
    void updateMaxPeak (int meterIndex, float peakDb);

    /** Forgets the highest peaks; the readouts show "-inf" again. */
    void reset();

    void setShowInputMeter (bool);
    bool isShowingInputMeter() const noexcept { return showInputMeter; }

    SegmentState getSegmentState (int meterIndex, int segmentIndex) const noexcept;
    juce::String getReadoutText (int meterIndex) const;

    /** The output readout as a screen reader speaks it: "-3.4 dB", or "silence" for "-inf". */
    juce::String getSpokenReadout() const;
    juce::Colour getReadoutColour (int meterIndex) const noexcept;

    /** The side of one segment in pixels, from the last layout. */
    float getUnit() const noexcept { return unit; }
    /** Where the segment's square starts, in component coordinates. */
    juce::Point<float> getSegmentOrigin (int meterIndex, int segmentIndex) const noexcept;

    int getSpriteBuildCount() const noexcept { return spriteBuildCount; }
    int getRepaintRequestCount() const noexcept { return repaintRequestCount; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    struct Levels
    {
        float peakDb = -100.0f;
        float rmsDb = -100.0f;
        float holdDb = -100.0f;
    };

    struct SegmentStyle
    {
        juce::Colour fill;
        juce::Colour innerShadow; // transparent: none
    };

    static constexpr int meterCount = 2;
    static constexpr int stateCount = 4;

    static void drawSprite (juce::Graphics&, const juce::Image& sprite, const juce::AffineTransform&);
    int totalSegments() const noexcept { return config.segmentCount + config.overSegmentCount; }
    float topDb() const noexcept;
    float segmentDb (int segmentIndex) const noexcept;
    int markerIndex (float db) const noexcept;
    SegmentState stateFor (const Levels&, int segmentIndex) const noexcept;
    bool refreshStateCache (int meterIndex);
    void refreshReadout (int meterIndex, bool segmentsChanged);
    void rebuildSprites (float physicalScale);
    void requestRepaint();

    tvui::Palette palette;
    MeterConfig config;
    std::vector<ScaleMark> scaleMarks;
    bool showInputMeter = true;
    std::array<Levels, meterCount> levels;
    std::array<SegmentStyle, stateCount> styles;
    std::array<tvui::InnerShadow, stateCount> innerShadows; // the off style has none
    std::array<juce::Image, stateCount> sprites;
    float spriteScale = 1.0f; // physical pixels per logical pixel the sprites were drawn for
    std::array<float, meterCount> maxPeakDb { -100.0f, -100.0f };
    std::array<std::vector<int>, meterCount> stateCache;
    std::array<int, meterCount> readoutTenths { -1000, -1000 };

    float unit = 0.0f, pitch = 0.0f, x0 = 0.0f, y0 = 0.0f, captionTop = 0.0f;

    std::shared_ptr<tvui::EmbeddedFonts> fonts;
    // Made for the unit in resized, so a frame only draws text.
    ScaleLabelFonts labelFonts;
    juce::Font captionFont { juce::FontOptions() }, readoutFont { juce::FontOptions() };

    int spriteBuildCount = 0;
    int repaintRequestCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
