/*
 * Tests the palette's colours and layout, the embedded resource table, and the EmbeddedFonts
 * registry and its free function createResourceFont. shippedFonts records, for each embedded file,
 * its resource name, file name, height per em and the typeface name and style it loads as;
 * shipped() looks entries up by file stem. readHeightPerEm is checked against the shipped files
 * and against sfnt blocks assembled by sfnt(), head() and hhea(), where every unreadable case must
 * give 1.0. The remaining tests cover getInstance's shared lifetime across holders and threads,
 * and how getFont and createResourceFont pick a face and hold heights within 0.1..10000.
 */
#include "theme/EmbeddedFonts.h"
#include "theme/Palette.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace
{
using tvui::EmbeddedFonts;

//==============================================================================
TEST (Palette, HoldsTheThirteenColoursInOrder)
{
    // Member pointers paired with expected ARGB values, listed in the order the fields must be
    // declared.
    const std::pair<juce::Colour tvui::Palette::*, juce::uint32> expected[] = {
        { &tvui::Palette::blue0, 0xfffafcfe }, { &tvui::Palette::blue1, 0xfff6f9fe },
        { &tvui::Palette::blue2, 0xffeef3fc }, { &tvui::Palette::blue3, 0xffdae4f3 },
        { &tvui::Palette::blue4, 0xffc8d8f0 }, { &tvui::Palette::blue5, 0xff8dafe3 },
        { &tvui::Palette::blue6, 0xff91a8ca }, { &tvui::Palette::blue7, 0xff598bff },
        { &tvui::Palette::blue8, 0xff2e538a }, { &tvui::Palette::blue9, 0xff19407b },
        { &tvui::Palette::violet0, 0xffbd39ed }, { &tvui::Palette::violet1, 0xff9c00eb },
        { &tvui::Palette::violet2, 0xff660099 },
    };

    // Together with the rising addresses checked below, this ties the listed order to the real
    // field layout with no field left out.
    static_assert (sizeof (tvui::Palette) == 13 * sizeof (juce::Colour), "thirteen colours and nothing else");

    const tvui::Palette palette;
    // Starts at null so that the first field passes the order check.
    const auto* previousField = static_cast<const void*> (nullptr);

    for (const auto& [field, argb] : expected)
    {
        EXPECT_EQ ((palette.*field).getARGB(), argb);
        EXPECT_LT (previousField, static_cast<const void*> (&(palette.*field))) << "declaration order";
        previousField = &(palette.*field);
    }
}

//==============================================================================
struct ShippedFont
{
    // resourceName is the identifier the resource table uses; originalFilename is what shipped()
    // matches by stem; typefaceName and typefaceStyle are what JUCE reports once the file loads.
    const char* resourceName;
    const char* originalFilename;
    float heightPerEm; // of the file we ship, from its 'hhea' and 'head' tables
    const char* typefaceName;
    const char* typefaceStyle;
};

// Montserrat stands in for Proxima Nova; Glory and Rubik are the real faces.
constexpr ShippedFont shippedFonts[] = {
    { "GloryExtraBold_ttf", "Glory-ExtraBold.ttf", 1120.0f / 1000.0f, "Glory", "ExtraBold" },
    { "ProximaNovaRegular_otf", "ProximaNova-Regular.otf", 1219.0f / 1000.0f, "Montserrat", "Regular" },
    { "RubikMedium_ttf", "Rubik-Medium.ttf", 1185.0f / 1000.0f, "Rubik", "Medium" },
    { "RubikRegular_ttf", "Rubik-Regular.ttf", 1185.0f / 1000.0f, "Rubik", "Regular" },
    { "proximanova600_ttf", "proxima-nova-600.ttf", 1219.0f / 1000.0f, "Montserrat", "SemiBold" },
};

// Matches a stem followed by a dot at the start of a file name, case-sensitively, so
// "Rubik-Regular" finds "Rubik-Regular.ttf" but "Rubik" finds nothing. An unknown stem throws, so
// a mistyped test fails instead of passing.
const ShippedFont& shipped (const char* stem)
{
    for (const auto& font : shippedFonts)
        if (juce::String (font.originalFilename).startsWith (juce::String (stem) + "."))
            return font;

    throw std::invalid_argument (stem);
}

TEST (ResourceTable, ListsTheFiveFontsInTableOrder)
{
    // Stops before indexing the arrays if the count differs.
    ASSERT_EQ (BinaryData::namedResourceListSize, 5);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], shippedFonts[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], shippedFonts[i].originalFilename);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (shippedFonts[i].resourceName),
                      shippedFonts[i].originalFilename);
    }

    // An unknown, empty or null name must give null and set size to 0, overwriting the 123.
    for (const char* unknown : { "Rubik_ttf", "", static_cast<const char*> (nullptr) })
    {
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Rubik_ttf"), nullptr);
}

TEST (HeightPerEm, OfTheShippedFiles)
{
    for (const auto& font : shippedFonts)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (font.resourceName, size);
        // Stops before a null pointer is handed to the reader.
        ASSERT_NE (data, nullptr) << font.resourceName;
        EXPECT_FLOAT_EQ (EmbeddedFonts::readHeightPerEm (data, (size_t) size), font.heightPerEm) << font.resourceName;
    }
}

//==============================================================================
// Crafted sfnt files: a table directory followed by the tables' bytes.
using Bytes = std::vector<uint8_t>;

// Writes the highest byte first: 2048 in two bytes becomes 0x08, 0x00. The bytes must already
// exist.
void putBigEndian (Bytes& bytes, size_t at, uint32_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes[at + (size_t) i] = (uint8_t) (value >> (8 * (numBytes - 1 - i)));
}

struct Table
{
    std::string tag;
    Bytes data;
};

// unitsPerEm goes at offset 18 and is written only when the table has at least 20 bytes, so
// shorter lengths model a truncated table.
Table head (uint16_t unitsPerEm, size_t length = 54)
{
    Table t { "head", Bytes (length) };

    if (length >= 20)
        putBigEndian (t.data, 18, unitsPerEm, 2);

    return t;
}

// Ascender goes at offset 4 and descender at offset 6 as two's-complement values, written only
// when the table has at least 8 bytes.
Table hhea (int16_t ascender, int16_t descender, size_t length = 36)
{
    Table t { "hhea", Bytes (length) };

    if (length >= 8)
    {
        putBigEndian (t.data, 4, (uint16_t) ascender, 2);
        putBigEndian (t.data, 6, (uint16_t) descender, 2);
    }

    return t;
}

// A 12-byte header holding the version and table count, then a 16-byte record per table with tag,
// checksum left zero, offset and length. Because the vector is presized for all records, each
// table's data lands after them. With two tables the records sit at 12 and 28, and the first data
// starts at 44.
Bytes sfnt (const std::vector<Table>& tables)
{
    Bytes bytes (12 + 16 * tables.size());
    putBigEndian (bytes, 0, 0x00010000, 4);
    putBigEndian (bytes, 4, (uint32_t) tables.size(), 2);

    for (size_t i = 0; i < tables.size(); ++i)
    {
        const auto record = 12 + 16 * i;

        for (size_t c = 0; c < 4; ++c)
            bytes[record + c] = (uint8_t) tables[i].tag[c];

        putBigEndian (bytes, record + 8, (uint32_t) bytes.size(), 4);
        putBigEndian (bytes, record + 12, (uint32_t) tables[i].data.size(), 4);
        bytes.insert (bytes.end(), tables[i].data.begin(), tables[i].data.end());
    }

    return bytes;
}

// Within a record, field offset 8 is the table's offset and 12 is its length.
Bytes withRecordField (Bytes bytes, size_t recordIndex, size_t fieldOffset, uint32_t value)
{
    putBigEndian (bytes, 12 + 16 * recordIndex + fieldOffset, value, 4);
    return bytes;
}

// Changes only the count, leaving the records as they are.
Bytes withTableCount (Bytes bytes, uint16_t count)
{
    putBigEndian (bytes, 4, count, 2);
    return bytes;
}

Bytes cutTo (Bytes bytes, size_t length)
{
    bytes.resize (length);
    return bytes;
}

TEST (HeightPerEm, OfCraftedByteBlocks)
{
    // The expected ratio is (ascender 1839 + descender magnitude 615) / unitsPerEm 2048 = 2454 /
    // 2048. In headFirstLast the head table is the last 54 bytes, so cutting the file cuts head.
    const auto valid = sfnt ({ head (2048), hhea (1839, -615) });
    const auto validSize = valid.size();
    const auto headFirstLast = sfnt ({ hhea (1839, -615), head (2048) }); // head ends the file

    // Every unreadable block must give 1.0. Cutting head to 19 bytes loses the second byte of
    // unitsPerEm, while 20 just holds it. With duplicate tags the later table counts: for the
    // second hhea that gives (900 + 220) / 1000 = 1.12.
    const struct
    {
        const char* what;
        Bytes bytes;
        float expected;
    } cases[] = {
        { "valid", valid, 2454.0f / 2048.0f },
        { "tables in either order", headFirstLast, 2454.0f / 2048.0f },
        { "a positive descender counts by magnitude", sfnt ({ head (1000), hhea (800, 250) }), 1.05f },
        { "empty", {}, 1.0f },
        { "11 bytes", cutTo (valid, 11), 1.0f },
        { "no tables", sfnt ({}), 1.0f },
        { "directory longer than the file", withTableCount (valid, 100), 1.0f },
        { "no hhea", sfnt ({ head (1000), { "glyf", Bytes (40) } }), 1.0f },
        { "no head", sfnt ({ { "glyf", Bytes (40) }, hhea (900, -220) }), 1.0f },
        { "head length 19", sfnt ({ head (1000, 19), hhea (900, -220) }), 1.0f },
        { "hhea length 7", sfnt ({ head (1000), hhea (900, -220, 7) }), 1.0f },
        { "head offset 0", withRecordField (valid, 0, 8, 0), 1.0f },
        { "hhea offset 0", withRecordField (valid, 1, 8, 0), 1.0f },
        { "head cut by the end of the file", cutTo (headFirstLast, headFirstLast.size() - 54 + 19), 1.0f },
        { "head just fits", cutTo (headFirstLast, headFirstLast.size() - 54 + 20), 2454.0f / 2048.0f },
        { "hhea past the end of the file", withRecordField (valid, 1, 8, (uint32_t) validSize - 7), 1.0f },
        { "unitsPerEm 0", sfnt ({ head (0), hhea (900, -220) }), 1.0f },
        { "no vertical extent", sfnt ({ head (1000), hhea (0, 0) }), 1.0f },
        { "negative extent", sfnt ({ head (1000), hhea (-300, 100) }), 1.0f },
        { "head twice: the last wins", sfnt ({ head (1000), hhea (1839, -615), head (2048) }), 2454.0f / 2048.0f },
        { "hhea twice: the last wins", sfnt ({ hhea (1, 0), head (1000), hhea (900, -220) }), 1.12f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (EmbeddedFonts::readHeightPerEm (c.bytes.data(), c.bytes.size()), c.expected) << c.what;

    // A null pointer with a nonzero size is also unreadable.
    EXPECT_FLOAT_EQ (EmbeddedFonts::readHeightPerEm (nullptr, 100), 1.0f);
}

//==============================================================================
TEST (EmbeddedFonts, GetInstanceSharesOneRegistryWhileHeld)
{
    auto first = EmbeddedFonts::getInstance();
    auto second = EmbeddedFonts::getInstance();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);

    // Observes the registry without keeping it alive.
    const std::weak_ptr<EmbeddedFonts> watcher = first;
    first.reset();
    EXPECT_EQ (EmbeddedFonts::getInstance(), second) << "one holder left keeps it alive";

    second.reset();
    EXPECT_TRUE (watcher.expired()) << "released with the last holder";

    // A registry built after the last one was released must load the fonts again.
    const auto rebuilt = EmbeddedFonts::getInstance();
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->getFont ("Rubik-Medium", "Rubik", 10.0f).getTypefaceStyle(), "Medium");
}

TEST (EmbeddedFonts, ConcurrentCallersGetTheSameRegistry)
{
    constexpr int numThreads = 4;
    std::shared_ptr<EmbeddedFonts> received[numThreads];
    // The latch holds all four threads until each has arrived, so their getInstance calls overlap;
    // the results are compared only after every join.
    std::latch start (numThreads);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&, i]
                              {
                                  start.arrive_and_wait();
                                  received[i] = EmbeddedFonts::getInstance();
                              });

    for (auto& thread : threads)
        thread.join();

    for (const auto& registry : received)
        EXPECT_EQ (registry, received[0]);
}

class EmbeddedFontsLookup : public testing::Test
{
protected:
    void expectFont (const juce::Font& font, const char* stem, float height)
    {
        const auto& expected = shipped (stem);
        EXPECT_EQ (font.getTypefaceName(), expected.typefaceName) << stem;
        EXPECT_EQ (font.getTypefaceStyle(), expected.typefaceStyle) << stem;
        EXPECT_FLOAT_EQ (font.getHeight(), height) << stem;
    }

    // Held for the whole test, so every lookup uses one registry.
    std::shared_ptr<EmbeddedFonts> fonts = EmbeddedFonts::getInstance();
};

TEST_F (EmbeddedFontsLookup, FindsEachStemByExactName)
{
    for (const auto& font : shippedFonts)
    {
        const auto stem = juce::String (font.originalFilename).upToLastOccurrenceOf (".", false, false);
        // getFont scales the requested height by the file's height per em: Rubik-Medium at 10
        // gives 11.85.
        expectFont (fonts->getFont (stem, "", 10.0f), stem.toRawUTF8(), 10.0f * font.heightPerEm);
    }
}

TEST_F (EmbeddedFontsLookup, FollowsTheNameThenFallbackRules)
{
    // A name equal to a stem, ignoring case, wins. Otherwise the fallback is searched for
    // case-sensitively within each key in table order. "Regular" first meets ProximaNova-Regular
    // before the Rubik keys, and "nova" skips "ProximaNova" because of its capital N.
    const struct
    {
        const char* name;
        const char* fallback;
        const char* expectedStem;
    } cases[] = {
        { "rubik-regular", "Rubik", "Rubik-Regular" }, // name ignores case
        { "PROXIMA-NOVA-600", "Glory", "proxima-nova-600" },
        { "Rubik-Light", "Rubik", "Rubik-Medium" }, // first key in order containing it
        { "Rubik-Light", "Regular", "ProximaNova-Regular" },
        { "Rubik-Light", "nova", "proxima-nova-600" }, // case-sensitive containment
        { "", "", "Glory-ExtraBold" }, // empty name: the first key
        { "", "Proxima", "ProximaNova-Regular" },
        { "Glory", "Rubik", "Rubik-Medium" }, // the name must equal a stem, not be part of one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.fallback);
        expectFont (fonts->getFont (c.name, c.fallback, 10.0f), c.expectedStem, 10.0f * shipped (c.expectedStem).heightPerEm);
    }
}

TEST_F (EmbeddedFontsLookup, GivesTheDefaultFontWhenNothingMatches)
{
    // "rubik" fails only because containment is case-sensitive; neither fallback finds a key, so
    // the default sans serif comes back at the requested, unscaled height.
    for (const char* fallback : { "rubik", "Helvetica" })
    {
        const auto font = fonts->getFont ("Rubik-Light", fallback, 10.0f);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << fallback;
        EXPECT_EQ (font.getTypefaceStyle(), "Regular") << fallback;
        EXPECT_FLOAT_EQ (font.getHeight(), 10.0f) << fallback;
    }

    // Heights are held to JUCE's range of 0.1..10000.
    EXPECT_FLOAT_EQ (fonts->getFont ("none", "none", 0.01f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (fonts->getFont ("none", "none", 1.0e6f).getHeight(), 10000.0f);
}

TEST_F (EmbeddedFontsLookup, KeepsEmbeddedHeightsInJucesRange)
{
    // A component laid out at zero size asks for em size 0.
    EXPECT_FLOAT_EQ (fonts->getFont ("Glory-ExtraBold", "Glory", 0.0f).getHeight(), 0.1f);
    // 1e6 scaled by Glory's 1.12 per em is still held to 10000.
    EXPECT_FLOAT_EQ (fonts->getFont ("Glory-ExtraBold", "Glory", 1.0e6f).getHeight(), 10000.0f);
}

TEST_F (EmbeddedFontsLookup, EmbeddedFontsMeasureText)
{
    // The typefaces really load: text has width, and a wider face is wider.
    const auto glory = fonts->getFont ("Glory-ExtraBold", "", 20.0f);
    const auto rubik = fonts->getFont ("Rubik-Regular", "", 20.0f);
    // A width above 10 shows that glyphs were loaded, not an empty face.
    EXPECT_GT (juce::GlyphArrangement::getStringWidth (glory, "100 %"), 10.0f);
    EXPECT_GT (juce::GlyphArrangement::getStringWidth (rubik, "-12 dB"), 10.0f);
}

//==============================================================================
TEST (CreateResourceFont, LoadsTheEmbeddedFileByStemInAnyCase)
{
    // The stem matches in any case. When it matches, the family and style given are ignored, so
    // "Arial" "Bold" still loads Glory ExtraBold, and the height is passed through unscaled.
    const struct
    {
        const char* resourceName;
        const char* family;
        const char* style;
        const char* expectedStem;
    } cases[] = {
        { "Rubik-Regular", "Rubik", "Regular", "Rubik-Regular" },
        { "Rubik-Medium", "Rubik", "Medium", "Rubik-Medium" },
        { "proxima-nova-600", "Proxima Nova", "Semibold", "proxima-nova-600" },
        { "PROXIMA-NOVA-600", "Proxima Nova", "Semibold", "proxima-nova-600" },
        { "glory-extrabold", "Arial", "Bold", "Glory-ExtraBold" },
    };

    for (const auto& c : cases)
    {
        const auto font = tvui::createResourceFont (c.resourceName, c.family, c.style, 20.0f);
        const auto& expected = shipped (c.expectedStem);
        EXPECT_EQ (font.getTypefaceName(), expected.typefaceName) << c.resourceName;
        EXPECT_EQ (font.getTypefaceStyle(), expected.typefaceStyle) << c.resourceName;
        EXPECT_FLOAT_EQ (font.getHeight(), 20.0f) << c.resourceName << ": the height is not scaled per em";
    }

    // Held to JUCE's height range like a font by name: a menu laid out at zero size asks for 0.
    EXPECT_FLOAT_EQ (tvui::createResourceFont ("Rubik-Regular", "Rubik", "Regular", 0.0f).getHeight(), 0.1f);
}

TEST (CreateResourceFont, FallsBackToTheSystemFont)
{
    // A partial stem, a file name with its extension, an empty name and a resource-table
    // identifier are all no stem. Each gives the named system family and style, and 0.01 is raised
    // to 0.1.
    for (const char* resourceName : { "proxima-nova", "ProximaNova-Regular.otf", "", "GloryExtraBold_ttf" })
    {
        const auto font = tvui::createResourceFont (resourceName, "Proxima Nova", "Semibold", 0.01f);
        EXPECT_EQ (font.getTypefaceName(), "Proxima Nova") << resourceName;
        EXPECT_EQ (font.getTypefaceStyle(), "Semibold") << resourceName;
        EXPECT_FLOAT_EQ (font.getHeight(), 0.1f) << resourceName;
    }

    // A height inside the range passes unchanged.
    EXPECT_FLOAT_EQ (tvui::createResourceFont ("nothing", "Rubik", "Regular", 17.0f).getHeight(), 17.0f);
}
} // namespace
