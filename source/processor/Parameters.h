#pragma once

/** The plug-in's three automatable parameters, in the host's index order. The
    processor builds its parameter tree from them, the editor connects its
    controls by them, and the tools set them and check their arguments against
    their ranges. IDs and version hints are the keys of saved states and host
    automation: they never change. */
namespace Parameters
{
struct Float
{
    const char* id;
    int versionHint;
    const char* name;
    float minimum;
    float maximum;
    float interval; // values snap to it
    float defaultValue;
};

struct Bool
{
    const char* id;
    int versionHint;
    const char* name;
    bool defaultValue;
};

/** Percent of the processed signal in the output; above 100 also deepens the pitch-tracking shelf. */
inline constexpr Float eqMix { "eqMix", 0, "Mix", 0.0f, 125.0f, 0.5f, 0.0f };

/** Decibels applied after the blend. */
inline constexpr Float outputGain { "outputGain", 0, "Output Gain", -12.0f, 12.0f, 0.1f, 0.0f };

inline constexpr Bool bypass { "bypass", 1, "Bypass", false };
} // namespace Parameters
