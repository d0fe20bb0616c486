/*
 * Loads each .ttf or .otf resource compiled into BinaryData as a typeface, keyed by filename stem,
 * into one registry that lives only while some caller holds it. Each entry carries a height-per-em
 * factor read from the font file's 'hhea' and 'head' tables, and getFont multiplies the requested
 * em size by it before clamping. createResourceFont skips the registry and builds a new typeface
 * on every call.
 */
#include "theme/EmbeddedFonts.h"

#include "BinaryData.h"

namespace tvui
{
namespace
{
// The range to which JUCE clamps heights given by name. FontOptions::withHeight()
// does not clamp and rejects zero, which a component laid out at zero size would
// ask for, so heights of embedded typefaces are held to the same range.
float clampedFontHeight (float height) noexcept
{
    return juce::jlimit (0.1f, 10000.0f, height);
}

juce::String stemOf (const char* originalFilename)
{
    return juce::String (originalFilename).upToLastOccurrenceOf (".", false, false);
}

bool isFontFile (const char* originalFilename)
{
    const juce::String name (originalFilename);
    return name.endsWithIgnoreCase (".ttf") || name.endsWithIgnoreCase (".otf");
}

// sfnt files store every integer big-endian, so bytes are combined most significant first.
uint32_t readBigEndian16 (const uint8_t* bytes) noexcept
{
    return ((uint32_t) bytes[0] << 8) | bytes[1];
}

uint32_t readBigEndian32 (const uint8_t* bytes) noexcept
{
    return (readBigEndian16 (bytes) << 16) | readBigEndian16 (bytes + 2);
}

// Packs the four characters the way readBigEndian32 reads a table record's tag, so the two compare
// as plain integers.
constexpr uint32_t tagOf (const char (&tag)[5]) noexcept
{
    return ((uint32_t) (uint8_t) tag[0] << 24) | ((uint32_t) (uint8_t) tag[1] << 16)
         | ((uint32_t) (uint8_t) tag[2] << 8) | (uint32_t) (uint8_t) tag[3];
}
} // namespace

std::mutex EmbeddedFonts::instanceLock;
std::weak_ptr<EmbeddedFonts> EmbeddedFonts::currentInstance;

std::shared_ptr<EmbeddedFonts> EmbeddedFonts::getInstance()
{
    // The lock spans construction, so callers racing while no registry lives share one build
    // instead of loading the typefaces twice.
    const std::scoped_lock lock (instanceLock);

    if (auto live = currentInstance.lock())
        return live;

    // Once every holder releases, the weak pointer expires and the next call loads the typefaces
    // again.
    std::shared_ptr<EmbeddedFonts> registry (new EmbeddedFonts());
    currentInstance = registry;
    return registry;
}

EmbeddedFonts::EmbeddedFonts()
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* originalFilename = BinaryData::originalFilenames[i];

        if (! isFontFile (originalFilename))
            continue;

        int numBytes = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], numBytes);

        if (data == nullptr || numBytes <= 0)
            continue;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) numBytes);

        if (typeface == nullptr)
            continue;

        // A later resource with the same stem replaces the earlier entry.
        entries[stemOf (originalFilename)] = { typeface, readHeightPerEm (data, (size_t) numBytes) };
    }
}

juce::Font EmbeddedFonts::getFont (const juce::String& name, const juce::String& fallbackSubstring, float emSize) const
{
    const Entry* chosen = nullptr;

    if (name.isNotEmpty())
        for (const auto& [stem, entry] : entries)
            if (stem.equalsIgnoreCase (name))
            {
                chosen = &entry;
                break;
            }

    if (chosen == nullptr)
        for (const auto& [stem, entry] : entries)
            if (fallbackSubstring.isEmpty() || stem.contains (fallbackSubstring))
            {
                chosen = &entry;
                break;
            }

    // With no embedded font chosen, emSize is used as the height unscaled.
    if (chosen == nullptr)
        return juce::Font (juce::FontOptions ({}, "Regular", emSize));

    return juce::Font (juce::FontOptions (chosen->typeface).withHeight (clampedFontHeight (emSize * chosen->heightPerEm)));
}

float EmbeddedFonts::readHeightPerEm (const void* fontFileData, size_t numBytes) noexcept
{
    constexpr size_t tableDirectoryStart = 12, tableRecordSize = 16;
    constexpr size_t headNeeded = 20, hheaNeeded = 8;

    const auto* bytes = static_cast<const uint8_t*> (fontFileData);

    // The sfnt offset table is 12 bytes, with numTables at byte 4; shorter data cannot hold it.
    if (bytes == nullptr || numBytes <= 11)
        return 1.0f;

    const auto numTables = (size_t) readBigEndian16 (bytes + 4);

    // Each 16-byte table record holds tag, checksum, offset and length; the whole directory must
    // lie inside the data before any record is read.
    if (numTables == 0 || numBytes < tableDirectoryStart + tableRecordSize * numTables)
        return 1.0f;

    struct TableLocation
    {
        uint64_t offset = 0, length = 0;
    };

    TableLocation head, hhea;

    for (size_t i = 0; i < numTables; ++i)
    {
        const auto* record = bytes + tableDirectoryStart + tableRecordSize * i;
        const TableLocation location { readBigEndian32 (record + 8), readBigEndian32 (record + 12) };
        const auto tag = readBigEndian32 (record);

        if (tag == tagOf ("head"))
            head = location;
        else if (tag == tagOf ("hhea"))
            hhea = location;
    }

    // An offset of 0 means the table was not found. Only the bytes read are checked, not the
    // table's full length, and 64-bit sums of 32-bit fields cannot overflow.
    const auto holds = [numBytes] (TableLocation table, uint64_t needed)
    {
        return table.offset != 0 && table.length >= needed && (uint64_t) numBytes >= table.offset + needed;
    };

    if (! holds (head, headNeeded) || ! holds (hhea, hheaNeeded))
        return 1.0f;

    // In 'hhea' the ascender sits at byte 4 and the descender at byte 6, both signed; in 'head'
    // unitsPerEm sits at byte 18. For example, 1900 and -500 over 2048 give 2400 / 2048 ≈ 1.17.
    const auto ascender = (int16_t) readBigEndian16 (bytes + hhea.offset + 4);
    const auto descender = (int16_t) readBigEndian16 (bytes + hhea.offset + 6);
    const auto unitsPerEm = readBigEndian16 (bytes + head.offset + 18);
    const auto sum = (float) ascender + std::abs ((float) descender);

    if (unitsPerEm == 0 || sum < 0.001f)
        return 1.0f;

    return sum / (float) unitsPerEm;
}

juce::Font createResourceFont (const juce::String& resourceName, const juce::String& family,
                               const juce::String& style, float height)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // Matches the stem ignoring case; the first matching resource that yields data decides,
        // and a failed typeface load ends the search.
        if (! stemOf (BinaryData::originalFilenames[i]).equalsIgnoreCase (resourceName))
            continue;

        int numBytes = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], numBytes);

        if (data == nullptr || numBytes < 1)
            continue;

        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) numBytes))
            return juce::Font (juce::FontOptions (typeface).withHeight (clampedFontHeight (height)));

        break;
    }

    // The system font is built from the height exactly as given.
    return juce::Font (juce::FontOptions (family, style, height));
}
} // namespace tvui
