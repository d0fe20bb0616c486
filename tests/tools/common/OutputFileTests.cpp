// The output files of the command-line tools: what a path points at is never
// destroyed, and a regular file is replaced only by a complete result.

#include "support/TestHelpers.h"
#include "common/OutputFile.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testing_support::fileTypeOf;

namespace
{
// Each test gets a temporary `folder`; the whole-folder counts below only hold if it starts empty.
class OutputFileRules : public testing_support::TestWithTemporaryFolder {};

// The stream is a local, so it goes out of scope when this returns, before the caller commits.
bool writeText (OutputFile& output, const juce::String& text)
{
    auto stream = output.createStream();
    return stream->writeText (text, false, false, nullptr);
}

/** A listening Unix-domain socket bound at path while it lives. */
struct BoundSocket
{
    explicit BoundSocket (const juce::File& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The copy is limited to the size of sun_path, so a longer path is cut short rather than
        // written past the address.
        path.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        // Binding is what creates the socket's entry in the file system, which lets fileTypeOf
        // report S_IFSOCK for the path.
        descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
        ::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address));
    }

    // Closing the descriptor does not unlink the path, so the entry stays in the folder for the
    // rest of the test.
    ~BoundSocket() { ::close (descriptor); }

    int descriptor = -1;
};
} // namespace

TEST_F (OutputFileRules, RegularFilesChangeOnlyOnCommit)
{
    const auto existing = folder.getChildFile ("existing.txt");
    ASSERT_TRUE (existing.replaceWithText ("old"));
    const auto fresh = folder.getChildFile ("fresh.txt");

    // Runs once for a file that already holds text and once for a path that does not exist yet, so
    // both replacing and creating are covered.
    for (const auto& path : { existing, fresh })
    {
        SCOPED_TRACE (path.getFileName());
        // An absent file reads as empty text, so the same comparison serves both paths.
        const auto before = path.existsAsFile() ? path.loadFileAsString() : juce::String();

        {
            // This output is destroyed at the closing brace without a commit, and that must leave
            // the path exactly as it was.
            OutputFile abandoned (path, OutputFile::Access::seekable);
            ASSERT_TRUE (abandoned.isOpen()) << abandoned.getError();
            ASSERT_TRUE (writeText (abandoned, "abandoned"));
        }
        EXPECT_EQ (path.existsAsFile() ? path.loadFileAsString() : juce::String(), before) << "an uncommitted result changes nothing";

        OutputFile output (path, OutputFile::Access::seekable);
        ASSERT_TRUE (output.isOpen()) << output.getError();
        ASSERT_TRUE (writeText (output, "new"));
        EXPECT_EQ (path.existsAsFile() ? path.loadFileAsString() : juce::String(), before) << "nothing shows before the commit";
        ASSERT_TRUE (output.commit()) << output.getError();
        EXPECT_EQ (path.loadFileAsString(), "new");
        EXPECT_EQ (fileTypeOf (path), S_IFREG);
    }

    // Only existing.txt and fresh.txt may remain; a temporary file left by either the abandoned
    // output or the committed one would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "no temporary file is left";
}

TEST_F (OutputFileRules, LinksAreFollowedAndStayLinks)
{
    const auto targets = folder.getChildFile ("targets");
    ASSERT_TRUE (targets.createDirectory());
    const auto existingTarget = targets.getChildFile ("existing.txt");
    ASSERT_TRUE (existingTarget.replaceWithText ("old"));

    struct Case { const char* name; juce::String linkText; juce::File target; };
    // The last case points at the link made by the first case, so it depends on the cases running
    // in this order. The dangling case has no target yet, so the commit must create the file the
    // link names.
    const Case cases[] {
        { "absolute link to a file", existingTarget.getFullPathName(), existingTarget },
        { "relative link to a file", "targets/existing.txt", existingTarget },
        { "dangling link", "targets/created.txt", targets.getChildFile ("created.txt") },
        { "link to a link", "absolute link to a file", existingTarget },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto link = folder.getChildFile (c.name);
        ASSERT_EQ (::symlink (c.linkText.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        OutputFile output (link, OutputFile::Access::seekable);
        ASSERT_TRUE (output.isOpen()) << output.getError();
        ASSERT_TRUE (writeText (output, c.name));
        ASSERT_TRUE (output.commit()) << output.getError();

        // The link is still a link and the target holds the new text, so the output was written at
        // the resolved path rather than put in place of the link.
        EXPECT_EQ (fileTypeOf (link), S_IFLNK);
        EXPECT_EQ (fileTypeOf (c.target), S_IFREG);
        EXPECT_EQ (c.target.loadFileAsString(), c.name);
    }
}

TEST_F (OutputFileRules, FifoIsWrittenInPlaceFrontToBack)
{
    const auto fifo = folder.getChildFile ("log.fifo");
    testing_support::FifoReader reader (fifo);
    ASSERT_EQ (fileTypeOf (fifo), S_IFIFO);

    // Several times a pipe's buffer, so the writer has to wait for the reader.
    juce::MemoryBlock sent;
    for (int i = 0; i < 40000; ++i)
        sent.append (juce::String::formatted ("line %05d\n", i).toRawUTF8(), 11);

    // Sequential access is what lets a FIFO open at all; the refusal test shows that seekable
    // access turns it down.
    OutputFile output (fifo, OutputFile::Access::sequential);
    ASSERT_TRUE (output.isOpen()) << output.getError();
    {
        // The stream goes out of scope at the closing brace, before the commit.
        auto stream = output.createStream();
        ASSERT_TRUE (stream->write (sent.getData(), sent.getSize()));
    }
    ASSERT_TRUE (output.commit()) << output.getError();

    // The reader's bytes must equal `sent` exactly, which checks both order and completeness.
    EXPECT_TRUE (reader.finish() == sent);
    EXPECT_EQ (fileTypeOf (fifo), S_IFIFO);
    // Only the FIFO is left, so no temporary file was made beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (OutputFileRules, RefusesWhatItCannotWriteSafelyAndLeavesItAsItWas)
{
    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto socketPath = folder.getChildFile ("socket");
    const BoundSocket socket (socketPath);
    ASSERT_EQ (fileTypeOf (socketPath), S_IFSOCK);
    const auto subfolder = folder.getChildFile ("folder");
    ASSERT_TRUE (subfolder.createDirectory());

    struct Case { juce::File path; OutputFile::Access access; int type; const char* reason; };
    // A FIFO is refused only when seekable access is asked for, a socket is refused in either
    // mode, a folder is refused even for sequential access, and a path whose parent folder is
    // missing fails with type 0, meaning nothing exists there.
    const Case cases[] {
        { fifo, OutputFile::Access::seekable, S_IFIFO, "FIFO" },
        { socketPath, OutputFile::Access::seekable, S_IFSOCK, "socket" },
        { socketPath, OutputFile::Access::sequential, S_IFSOCK, "socket" },
        { subfolder, OutputFile::Access::sequential, S_IFDIR, "folder" },
        { folder.getChildFile ("missing/out.wav"), OutputFile::Access::seekable, 0, "no such file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.getFullPathName());
        OutputFile output (c.path, c.access);
        EXPECT_FALSE (output.isOpen());
        EXPECT_FALSE (output.commit());
        // Every refusal is one line of the form "cannot write '<full path>': <reason>".
        EXPECT_TRUE (output.getError().startsWith ("cannot write '" + c.path.getFullPathName() + "': ")) << output.getError();
        EXPECT_TRUE (output.getError().contains (c.reason)) << output.getError();
        EXPECT_EQ (output.getError().indexOfChar ('\n'), -1);
        EXPECT_EQ (fileTypeOf (c.path), c.type);
    }

    // Three entries: the pipe, the socket and the subfolder; the failed missing/out.wav case must
    // not have created a "missing" folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
}
