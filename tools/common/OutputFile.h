#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The file a command-line tool writes one result to, opened so that nothing
    the path points at is ever destroyed:
    - a regular file, or a path where nothing exists yet, is written
      all-or-nothing: into a hidden temporary file beside it, which commit()
      renames over it, so a failed run leaves the old file as it was;
    - a symbolic link is followed: the file it points to gets the result and
      the link stays a link;
    - anything else that exists (a FIFO, a device) is written in place and
      never renamed over or removed, or refused when the writer needs to seek
      and the target cannot; a folder or a socket is refused.
    Errors are one line, "cannot write '<path>': <reason>", for the tool to
    print after its name. POSIX only. */
class OutputFile
{
public:
    enum class Access
    {
        sequential, // written front to back: a text log, a PNG image
        seekable    // the writer moves back, e.g. to complete a WAV header
    };

    /** Opens the output. On failure isOpen() is false and getError() says
        why. Opening a FIFO waits for a reader, as any writer of one does. */
    OutputFile (const juce::File& path, Access);

    /** Removes the temporary file of a result that was not committed. */
    ~OutputFile();

    bool isOpen() const noexcept { return descriptor >= 0; }
    const juce::String& getError() const noexcept { return error; }

    /** A buffered stream into the output. It may be handed to a writer that
        takes ownership of it, but must be destroyed before commit(); a write
        that fails makes commit() fail. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Makes the result final: renames the temporary file over the target,
        or finishes the in-place write. Returns false, with getError() set,
        when anything written was lost; a regular target then stays as it was. */
    bool commit();

private:
    class DescriptorStream;

    void fail (const juce::String& reason);
    void openInPlace (Access, int fileType);
    void openTemporary (const juce::File& destination);
    void closeDescriptor() noexcept;

    juce::File requested;  // the path as given, for messages
    juce::File target;     // where a temporary file is renamed to
    std::optional<juce::TemporaryFile> temporary;
    int descriptor = -1;
    bool writeFailed = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
