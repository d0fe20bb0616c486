// The snapshot tool, driven as a user drives it: through its command line.

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace
{
using testing_support::runProgram;

// Runs the executable whose path the build passes in ORAVEL_SNAPSHOT_EXE; the result carries its
// exit code and combined output.
testing_support::ProgramRun runSnapshot (const juce::StringArray& args)
{
    return runProgram (ORAVEL_SNAPSHOT_EXE, args);
}

juce::Image readPng (const juce::File& file)
{
    juce::PNGImageFormat png;
    juce::FileInputStream stream (file);
    // A file that cannot be opened gives a null image, whose 0 by 0 size makes the size checks
    // fail.
    return stream.openedOk() ? png.decodeImage (stream) : juce::Image();
}

/** Each test runs in a private settings folder, whose settings file the tool must not touch. */
class SnapshotTool : public testing_support::TestWithPrivateSettings
{
protected:
    void SetUp() override
    {
        TestWithPrivateSettings::SetUp();
        // The pictures go inside the private settings folder, so everything the tool writes is
        // removed with the fixture.
        folder = settingsFolder->getFolder().getChildFile ("pictures");
        ASSERT_TRUE (folder.createDirectory());
    }

    juce::File folder;
};

TEST_F (SnapshotTool, TheDefaultPictureIsTheEditorAtItsDefaultSizeAndRepeatable)
{
    juce::MemoryBlock pictures[2];

    // Two separate runs with half a second of animation time each, so anything that varies between
    // runs shows up.
    for (int run = 0; run < 2; ++run)
    {
        const auto output = folder.getChildFile ("ui" + juce::String (run) + ".png");
        const auto result = runSnapshot ({ "-o", output.getFullPathName(), "--seconds", "0.5" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        ASSERT_TRUE (output.loadFileAsData (pictures[run]));
    }

    // Compares the PNG files' raw bytes, not decoded pixels, so the encoded files themselves must
    // match.
    EXPECT_TRUE (pictures[0] == pictures[1]);

    const auto image = readPng (folder.getChildFile ("ui0.png"));
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 572);

    // The tool works in a settings folder of its own.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (SnapshotTool, SizeAndScaleSetTheEditorAsAHostWouldAndTheDisplayDensity)
{
    const auto output = folder.getChildFile ("wide.png");
    // A 1000x600 editor at scale 2 gives a 2000x1200 picture; the pixel checks double logical
    // coordinates.
    const auto result = runSnapshot ({ "-o", output.getFullPathName(), "--size", "1000x600", "--scale", "2", "--seconds", "0" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto image = readPng (output);
    ASSERT_EQ (image.getWidth(), 2000);
    ASSERT_EQ (image.getHeight(), 1200);

    // Letterboxed: the canvas is (80, 0, 839, 600), the rest the dark letterbox.
    EXPECT_EQ (image.getPixelAt (2 * 40, 600).getARGB(), 0xff1a1a1a);
    // Logical x 40 lies left of the canvas start at 80, and x 960 right of its end at 80 + 839 =
    // 919; row 600 is logical y 300.
    EXPECT_EQ (image.getPixelAt (2 * 960, 600).getARGB(), 0xff1a1a1a);
    // Logical (500, 100) lies inside the canvas, so it must not have the letterbox colour.
    EXPECT_NE (image.getPixelAt (2 * 500, 2 * 100).getARGB(), 0xff1a1a1a);
}

TEST_F (SnapshotTool, TheFocusedKnobGetsItsRingAndNothingElseChanges)
{
    const auto plain = folder.getChildFile ("plain.png"), focused = folder.getChildFile ("focused.png");
    ASSERT_EQ (runSnapshot ({ "-o", plain.getFullPathName(), "--seconds", "0" }).exitCode, 0);
    const auto result = runSnapshot ({ "-o", focused.getFullPathName(), "--seconds", "0", "--focus-knob" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto a = readPng (plain), b = readPng (focused);
    ASSERT_EQ (a.getBounds(), b.getBounds());

    // At the default size the knob's square is (240, 137, 319, 319).
    const juce::Rectangle<int> knob (240, 137, 319, 319);
    // Counts every pixel that differs between the plain and focused pictures.
    auto changed = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                ++changed;
                // Rectangle::contains excludes the far edges, so changes must fall within x 240 to
                // 558 and y 137 to 455.
                EXPECT_TRUE (knob.contains (x, y)) << x << ", " << y;
            }

    // At least 500 changed pixels, so a ring too faint to see does not pass.
    EXPECT_GT (changed, 500);
}

TEST_F (SnapshotTool, StoredUserSettingsDoNotChangeThePicture)
{
    const auto withDefaults = folder.getChildFile ("defaults.png");
    ASSERT_EQ (runSnapshot ({ "-o", withDefaults.getFullPathName(), "--seconds", "0" }).exitCode, 0);

    const auto settings = settingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    // The stored settings turn animation off and ask for a 1000x715 window; if the tool read them
    // the picture would differ.
    const juce::String stored ("<PROPERTIES><VALUE name=\"knobAnimationEnabled\" val=\"0\"/>"
                               "<VALUE name=\"windowWidth\" val=\"1000\"/><VALUE name=\"windowHeight\" val=\"715\"/></PROPERTIES>");
    ASSERT_TRUE (settings.replaceWithText (stored));

    const auto withStored = folder.getChildFile ("stored.png");
    ASSERT_EQ (runSnapshot ({ "-o", withStored.getFullPathName(), "--seconds", "0" }).exitCode, 0);

    juce::MemoryBlock a, b;
    withDefaults.loadFileAsData (a);
    withStored.loadFileAsData (b);
    EXPECT_TRUE (a == b);
    // The tool must leave the stored settings file exactly as written.
    EXPECT_EQ (settings.loadFileAsString(), stored);
}

TEST_F (SnapshotTool, BadArgumentsGetOneErrorLineAndWriteNothing)
{
    const auto output = folder.getChildFile ("out.png");

    const struct
    {
        const char* name;
        juce::StringArray args;
    } cases[] = {
        { "no output", { "--seconds", "0" } },
        { "size without a height", { "-o", output.getFullPathName(), "--size", "800" } },
        { "size of zero", { "-o", output.getFullPathName(), "--size", "0x572" } },
        { "fractional size", { "-o", output.getFullPathName(), "--size", "800.5x572" } },
        { "scale out of range", { "-o", output.getFullPathName(), "--scale", "0" } },
        { "picture too large", { "-o", output.getFullPathName(), "--size", "8000x8000", "--scale", "4" } },
        { "negative seconds", { "-o", output.getFullPathName(), "--seconds", "-1" } },
        { "mix out of range", { "-o", output.getFullPathName(), "--mix", "130" } },
        { "gain not a number", { "-o", output.getFullPathName(), "--gain", "loud" } },
        { "empty version", { "-o", output.getFullPathName(), "--update-available", " " } },
        { "unknown option", { "-o", output.getFullPathName(), "--colour" } },
        { "missing input", { folder.getChildFile ("none.wav").getFullPathName(), "-o", output.getFullPathName() } },
        { "output is a folder", { "-o", folder.getFullPathName(), "--seconds", "0" } },
    };

    // Every case writes to the same out.png, so a file left by one case would also fail every
    // later case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = runSnapshot (c.args);
        EXPECT_NE (result.exitCode, 0);
        // The output must begin with the tool's prefix, so nothing may be printed before the error
        // line.
        EXPECT_TRUE (result.output.startsWith ("oravel-snapshot: ")) << result.output;
        EXPECT_FALSE (output.exists());
    }

    // Checks the folder is empty, so no temporary file from any failed run remains.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 0) << "nothing left behind";
}

TEST_F (SnapshotTool, APipeOrALinkGetsThePictureAndStaysWhatItIs)
{
    const auto fifo = folder.getChildFile ("fifo");
    // The reader opens the pipe before the tool runs, so the tool's open for writing finds a
    // reader.
    testing_support::FifoReader reader (fifo);
    const auto throughPipe = runSnapshot ({ "-o", fifo.getFullPathName(), "--seconds", "0" });
    // finish returns every byte once the tool has closed its end.
    const auto received = reader.finish();
    ASSERT_EQ (throughPipe.exitCode, 0) << throughPipe.output;
    // The path is still a FIFO, so the tool wrote into it rather than replacing it with a regular
    // file.
    EXPECT_EQ (testing_support::fileTypeOf (fifo), S_IFIFO);

    juce::MemoryInputStream stream (received, false);
    EXPECT_EQ (juce::PNGImageFormat().decodeImage (stream).getWidth(), 800);

    const auto target = folder.getChildFile ("target.png");
    const auto link = folder.getChildFile ("link.png");
    // The target starts as plain text, so a decodable 800-wide picture in it can only come from
    // writing through the link.
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_TRUE (target.createSymbolicLink (link, false));

    const auto throughLink = runSnapshot ({ "-o", link.getFullPathName(), "--seconds", "0" });
    ASSERT_EQ (throughLink.exitCode, 0) << throughLink.output;
    // lstat shows the link is still a link, and the picture landed in its target.
    EXPECT_EQ (testing_support::fileTypeOf (link), S_IFLNK);
    EXPECT_EQ (readPng (target).getWidth(), 800);
}
TEST_F (SnapshotTool, APipeClosedEarlyEndsInAnErrorLine)
{
    // The reader goes away as soon as the tool has opened the pipe; the
    // picture is larger than a pipe holds, so a write meets the closed end.
    const auto fifo = folder.getChildFile ("fifo");
    // This FIFO has no keep-alive writer, so once the reader closes nothing reads the pipe.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The open blocks until the tool opens the write end, then the descriptor is closed at once.
    std::thread reader ([&]
    {
        if (const auto descriptor = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY); descriptor >= 0)
            ::close (descriptor);
    });

    // A 1600x1144 editor makes a larger PNG than the default size does.
    const auto result = runSnapshot ({ "-o", fifo.getFullPathName(), "--seconds", "0", "--size", "1600x1144" });
    reader.join();

    // The tool must exit with code 1 and print its error line instead of writing a picture.
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("oravel-snapshot: cannot write")) << result.output;
}
} // namespace
