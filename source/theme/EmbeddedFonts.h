#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>

namespace tvui
{
/** The typefaces compiled into the plug-in, loaded once and shared by every
    component that holds the registry. Sizes asked of it are em sizes, as a
    layout tool gives them; each typeface's vertical metrics turn them into
    JUCE font heights. */
class EmbeddedFonts final
{
public:
    struct Entry
    {
        juce::Typeface::Ptr typeface;
        /** The font height one unit of em size needs; 1 when the file does not tell. */
        float heightPerEm = 1.0f;
    };

    /** The live registry, or a newly built one when no holder keeps one alive. */
    static std::shared_ptr<EmbeddedFonts> getInstance();

    /** The font whose file stem equals name (ignoring case); else the first, in
        key order, whose stem contains fallbackSubstring (case-sensitive; an empty
        substring takes the first); else JUCE's default font at height emSize. */
    juce::Font getFont (const juce::String& name, const juce::String& fallbackSubstring, float emSize) const;

    /** (ascender + |descender|) / unitsPerEm from the 'hhea' and 'head' tables of
        an sfnt file, or 1 when the data is too short, the tables are missing or
        truncated, or the figures are degenerate. */
    static float readHeightPerEm (const void* fontFileData, size_t numBytes) noexcept;

private:
    EmbeddedFonts();

    std::map<juce::String, Entry> entries;

    // Held while the typefaces load: a caller that has to wait sleeps.
    static std::mutex instanceLock;
    static std::weak_ptr<EmbeddedFonts> currentInstance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedFonts)
};

/** A font made from the embedded file whose stem equals resourceName (ignoring
    case), at the given JUCE height; a new typeface on every call. Falls back to
    the system font (family, style) when no such resource loads. */
juce::Font createResourceFont (const juce::String& resourceName, const juce::String& family,
                               const juce::String& style, float height);
} // namespace tvui
