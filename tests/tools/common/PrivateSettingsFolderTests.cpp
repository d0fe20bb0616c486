#include "common/PrivateSettingsFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Tests and tools run side by side, each in a private settings folder: the
// folder must be made new in one step, so no other process can share it.
TEST (PrivateSettingsFolder, IsANewFolderOnlyThisUserEntersAndGoesAwayAfterwards)
{
    const auto homeBefore = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    juce::File first;

    {
        const PrivateSettingsFolder folder;
        first = folder.getFolder();
        ASSERT_TRUE (folder.isInUse());

        struct stat info {};
        ASSERT_EQ (::stat (first.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);

        // A name already taken (here by the folder above) is never handed out again.
        const PrivateSettingsFolder second;
        EXPECT_TRUE (second.isInUse());
        EXPECT_NE (second.getFolder(), first);
    }

    EXPECT_FALSE (first.exists());
    EXPECT_EQ (juce::SystemStats::getEnvironmentVariable ("HOME", {}), homeBefore);
}
