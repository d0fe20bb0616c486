/*
 * Opens an output path according to what stat finds there. A missing path or a regular file gets
 * an exclusively created hidden temporary file beside the link-resolved target. A FIFO or a device
 * is opened in place, and a folder or a socket is refused. DescriptorStream buffers bytes in 64
 * KiB and writes them straight to the shared descriptor. Any failure goes through fail, which sets
 * writeFailed and keeps the first reason. The calls run in order: construct, createStream, destroy
 * the stream, then commit, which fsyncs, closes and renames.
 */
#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Lower-cased so it reads as the end of the sentence "cannot write '<path>': …".
juce::String describeErrno (int errorNumber)
{
    return juce::String (std::strerror (errorNumber)).toLowerCase();
}

// Takes st_mode masked with S_IFMT.
juce::String describeFileType (int fileType)
{
    switch (fileType)
    {
        case S_IFIFO: return "a FIFO (named pipe)";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFDIR: return "a folder";
        default: return "not a regular file";
    }
}

/** Where a chain of symbolic links ends; for a path that exists, as the
    kernel resolves it. */
juce::File followLinks (const juce::File& path)
{
    // realpath fails for a missing path or a dangling link, which then takes the loop below.
    if (char resolved[PATH_MAX]; ::realpath (path.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::String::fromUTF8 (resolved));

    // A dangling link: the file it names will be created.
    auto file = path;
    // Capped at 40 hops so a loop of links ends; a plain missing path comes back unchanged.
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = file.getLinkedTarget();

    return file;
}
} // namespace

/** Writes through a buffer to the output's descriptor, which it does not own;
    a failed write marks the output as failed. */
class OutputFile::DescriptorStream final : public juce::OutputStream
{
public:
    explicit DescriptorStream (OutputFile& o) : output (o) { buffer.reserve (bufferSize); }
    // Flushes so buffered bytes reach the descriptor; the stream must go before commit closes it.
    ~DescriptorStream() override { flush(); }

    void flush() override
    {
        writeThrough (buffer.data(), buffer.size());
        buffer.clear();
    }

    // Flushes first so buffered bytes land at the old position, not the new one.
    bool setPosition (juce::int64 newPosition) override
    {
        flush();

        if (output.writeFailed || ::lseek (output.descriptor, (off_t) newPosition, SEEK_SET) < 0)
            return false;

        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        const auto* bytes = static_cast<const char*> (data);

        // Flushes when the new bytes would not fit, which keeps the bytes in order.
        if (buffer.size() + numBytes > bufferSize)
            flush();

        // A chunk larger than the buffer skips it: with 10 bytes buffered and 100000 arriving, 10
        // are flushed and then 100000 are written directly.
        if (numBytes > bufferSize)
            writeThrough (bytes, numBytes);
        else
            buffer.insert (buffer.end(), bytes, bytes + numBytes);

        position += (juce::int64) numBytes;
        // Also false when an earlier write failed.
        return ! output.writeFailed;
    }

private:
    static constexpr size_t bufferSize = 1 << 16;

    void writeThrough (const char* data, size_t size)
    {
        // Loops over partial writes and retries on EINTR; a zero-byte write counts as EIO, and
        // fail ends the loop.
        while (size > 0 && ! output.writeFailed)
        {
            const auto written = ::write (output.descriptor, data, size);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                output.fail (describeErrno (written < 0 ? errno : EIO));
            else
            {
                data += written;
                size -= (size_t) written;
            }
        }
    }

    OutputFile& output;
    std::vector<char> buffer;
    juce::int64 position = 0;
};

OutputFile::OutputFile (const juce::File& path, Access access)
    : requested (path)
{
    // stat follows links, so a link to a FIFO is written in place.
    struct stat info {};
    const auto exists = ::stat (path.getFullPathName().toRawUTF8(), &info) == 0;
    const auto fileType = exists ? (int) (info.st_mode & S_IFMT) : 0;

    // A stat error other than "no such file", such as a permission error, is refused at once.
    if (! exists && errno != ENOENT)
        fail (describeErrno (errno));
    else if (! exists || fileType == S_IFREG)
        openTemporary (followLinks (path));
    else if (fileType == S_IFDIR || fileType == S_IFSOCK)
        fail ("it is " + describeFileType (fileType));
    else
        openInPlace (access, fileType);
}

OutputFile::~OutputFile()
{
    closeDescriptor();
}

void OutputFile::fail (const juce::String& reason)
{
    writeFailed = true;

    // Only the first reason is kept.
    if (error.isEmpty())
        error = "cannot write '" + requested.getFullPathName() + "': " + reason;
}

void OutputFile::openTemporary (const juce::File& destination)
{
    target = destination;
    temporary.emplace (destination, juce::TemporaryFile::useHiddenFile);

    // O_EXCL refuses a file already at the temporary name; the mode 0666 is still reduced by the
    // umask.
    descriptor = ::open (temporary->getFile().getFullPathName().toRawUTF8(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (descriptor < 0)
        fail (describeErrno (errno));
}

void OutputFile::openInPlace (Access access, int fileType)
{
    // Opening a FIFO for writing waits for a reader; one that cannot seek is
    // refused before that wait.
    if (access == Access::seekable && fileType == S_IFIFO)
        return fail ("it is " + describeFileType (fileType) + ", and this output needs a file it can seek in");

    descriptor = ::open (requested.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);

    if (descriptor < 0)
        return fail (describeErrno (errno));

    // lseek fails on a pipe or a terminal, which is how an unseekable target is found after the
    // open.
    if (access == Access::seekable && ::lseek (descriptor, 0, SEEK_CUR) < 0)
    {
        closeDescriptor();
        fail ("it is " + describeFileType (fileType) + " that cannot seek, and this output needs a file it can seek in");
    }
}

void OutputFile::closeDescriptor() noexcept
{
    // Leaves -1 behind, so a later call does nothing.
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    jassert (isOpen());
    return std::make_unique<DescriptorStream> (*this);
}

bool OutputFile::commit()
{
    // Also false after an earlier commit, because commit leaves the descriptor at -1.
    if (! isOpen())
        return false;

    // Flushed to the disk before the rename, so a crash cannot leave the
    // target replaced by an incomplete file.
    if (temporary.has_value() && ! writeFailed && ::fsync (descriptor) != 0)
        fail (describeErrno (errno));

    // An error from close can mean written data was lost.
    if (::close (descriptor) != 0 && ! writeFailed)
        fail (describeErrno (errno));

    descriptor = -1;

    if (writeFailed)
        return false;

    // Only a temporary file is renamed; an in-place output is finished once it is closed.
    if (temporary.has_value()
        && ::rename (temporary->getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        fail (describeErrno (errno));
        return false;
    }

    return true;
}
