/*
 * Checks the user settings store that the editor and its toggles share, with each test working on
 * a private settings file supplied by the fixture base. Every helper opens a fresh settings
 * object, so each read or write goes through the file rather than a cached copy. The tests cover
 * defaults when the file is absent, how stored flag text is read, recovery from an unreadable
 * file, several writers taking turns, and saves that change nothing.
 */
#include "editor/settings/UserSettings.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>


namespace
{
constexpr const char* knobAnimation = "knobAnimationEnabled";
constexpr const char* softStop = "softStopAt100Enabled";

class UserSettings : public testing_support::TestWithPrivateSettings
{
protected:
    // Creates the parent directory before writing so the text has a place to land. An ASSERT
    // failure inside this void helper returns only from the helper, so the calling test carries
    // on.
    static void writeFile (const juce::String& text)
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    // What the editor does after every size change.
    static void saveWindowSize (int width, int height)
    {
        // The scale factor is always written as 1.0, and saveIfNeeded runs before the settings
        // object goes out of scope.
        auto settings = openUserSettings();
        settings->setValue ("windowWidth", width);
        settings->setValue ("windowHeight", height);
        settings->setValue ("windowScaleFactor", 1.0);
        settings->saveIfNeeded();
    }

    static bool readFlag (const char* key)
    {
        // Defaults to true, so a key absent from the file reads as true.
        return openUserSettings()->getBoolValue (key, true);
    }

};

TEST_F (UserSettings, FirstRunReadsDefaultsAndTheFirstWriteCreatesTheFile)
{
    {
        // The inner braces end this settings object before the file check below, so a save made on
        // destruction would also be caught.
        auto settings = openUserSettings();
        EXPECT_TRUE (settings->getBoolValue (knobAnimation, true));
        EXPECT_TRUE (settings->getBoolValue (softStop, true));
        EXPECT_EQ (settings->getIntValue ("windowWidth", 0), 0);
        EXPECT_EQ (settings->getDoubleValue ("windowScaleFactor", 1.0), 1.0);
    }
    EXPECT_FALSE (settingsFile().exists()) << "reading alone must not create the file";

    writeBoolSetting (softStop, false);

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    // Only the written key is stored; the defaults read above are not written out alongside it.
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), softStop);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("val"), "0");

    EXPECT_FALSE (readFlag (softStop));
    EXPECT_TRUE (readFlag (knobAnimation));
}

TEST_F (UserSettings, AFlagIsTrueOnlyWhenItsTextBeginsWithANonZeroInteger)
{
    const struct
    {
        const char* storedText;
        bool reads;
    } cases[] = {
        { "1", true },
        { "2", true },
        { "0", false },
        { "true", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedText);
        writeFile (juce::String ("<PROPERTIES><VALUE name=\"") + knobAnimation + "\" val=\"" + c.storedText + "\"/></PROPERTIES>");
        EXPECT_EQ (readFlag (knobAnimation), c.reads);
    }
}

TEST_F (UserSettings, AMalformedFileReadsAsDefaultsAndTheNextWriteReplacesIt)
{
    const char* malformedFiles[] = {
        "<PROPERTIES><VALUE name=\"softStopAt100Enabled\" val=\"0\"/><VALUE name=\"windowWidth\" val=\"1000\"",
        "<html><body>softStopAt100Enabled 0</body></html>",
        "\x01\x02 not a settings file",
        "",
    };

    for (const auto* text : malformedFiles)
    {
        SCOPED_TRACE (text);
        // The four texts are a truncated document, a wrong root element, binary bytes and an empty
        // file. The truncated one even stores softStop as 0, yet softStop still reads true after
        // the rewrite, so nothing of the old text survives.
        writeFile (text);

        {
            auto settings = openUserSettings();
            EXPECT_TRUE (settings->getBoolValue (softStop, true));
            EXPECT_EQ (settings->getIntValue ("windowWidth", 0), 0);
        }

        writeBoolSetting (knobAnimation, false);

        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PROPERTIES");
        EXPECT_FALSE (readFlag (knobAnimation));
        EXPECT_TRUE (readFlag (softStop));
    }
}

TEST_F (UserSettings, WritersInTurnKeepEveryKeyAndTheLastWriterWinsPerKey)
{
    saveWindowSize (800, 572);
    // Each writer opens, changes and saves on its own. knobAnimation goes false then true and the
    // width goes 800 then 1000, so the checks below need the last value for each key and every key
    // from every writer.
    writeBoolSetting (knobAnimation, false);
    writeBoolSetting (softStop, false);
    writeBoolSetting (knobAnimation, true);
    saveWindowSize (1000, 715);

    auto settings = openUserSettings();
    EXPECT_TRUE (settings->getBoolValue (knobAnimation, false));
    EXPECT_FALSE (settings->getBoolValue (softStop, true));
    EXPECT_EQ (settings->getIntValue ("windowWidth", 0), 1000);
    EXPECT_EQ (settings->getIntValue ("windowHeight", 0), 715);
    EXPECT_EQ (settings->getDoubleValue ("windowScaleFactor", 0.0), 1.0);
}

TEST_F (UserSettings, SavingUnchangedValuesLeavesTheFileUntouched)
{
    saveWindowSize (800, 572);
    writeBoolSetting (softStop, false);

    // Backdating the file makes any rewrite visible as a changed modification time.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (settingsFile().setLastModificationTime (longAgo));
    const auto contents = settingsFile().loadFileAsString();

    // An editor reopening at the stored size, and a toggle set to what it was.
    saveWindowSize (800, 572);
    writeBoolSetting (softStop, false);

    EXPECT_EQ (settingsFile().getLastModificationTime(), longAgo);
    EXPECT_EQ (settingsFile().loadFileAsString(), contents);

    // A real change must move the modification time again, which shows that the check above is
    // able to fail.
    writeBoolSetting (softStop, true);
    EXPECT_NE (settingsFile().getLastModificationTime(), longAgo);
}
} // namespace
