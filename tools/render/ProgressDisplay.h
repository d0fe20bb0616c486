#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Progress bars on standard error while a terminal shows it: a bar for every
    file being rendered and, for several files, one for the whole batch with
    the time left. Redrawn in place; on anything but a terminal it writes
    nothing, so scripts and logs stay clean. Used from one thread. */
class ProgressDisplay
{
public:
    struct File
    {
        juce::String name;
        float fraction = 0.0f;
    };

    struct Batch
    {
        int filesDone = 0, filesTotal = 1;
        float fraction = 0.0f;
        std::optional<double> secondsLeft;
    };

    /** Shows bars only when enabled and standard error is a terminal. */
    explicit ProgressDisplay (bool enabled);
    ~ProgressDisplay();

    bool isShowing() const noexcept { return enabled; }

    void show (const std::vector<File>& running, const Batch&);

    /** Writes a line to standard error above the bars. */
    void printLine (const juce::String& line);

    /** The text of the bars, one line each. */
    static juce::StringArray format (const std::vector<File>& running, const Batch&);

private:
    void clear();
    void write (const juce::String& text) const;

    bool enabled;
    int linesShown = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgressDisplay)
};
