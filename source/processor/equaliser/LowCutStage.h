#pragma once

#include "processor/dsp/MultiBiquad.h"

#include <array>

/** A fixed high-pass at 60 Hz built from identical first-order sections, one
    section per 6 dB/octave of slope. */
class LowCutStage
{
public:
    LowCutStage() = default;

    /** Rounded down to whole sections: at least one, at most five. */
    void setSlope (int dbPerOctave) noexcept { slopeDbPerOctave = dbPerOctave; }
    int getSlope() const noexcept { return slopeDbPerOctave; }
    int getNumActiveSections() const noexcept;

    void prepare (const juce::dsp::ProcessSpec&);
    void reset() noexcept;

    /** Does nothing until prepared. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    const MultiBiquad& getSection (int index) const noexcept { return sections[(size_t) index]; }

    static constexpr float frequency = 60.0f;
    static constexpr int maximumSections = 5;

private:
    static constexpr auto firstOrder = MultiBiquad::Order::first;

    std::array<MultiBiquad, maximumSections> sections { { MultiBiquad { firstOrder }, MultiBiquad { firstOrder },
                                                          MultiBiquad { firstOrder }, MultiBiquad { firstOrder },
                                                          MultiBiquad { firstOrder } } };
    int slopeDbPerOctave = 12;
    double sampleRate = 0.0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (LowCutStage)
};
