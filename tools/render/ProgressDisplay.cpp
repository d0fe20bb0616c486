/*
 * Draws progress bars on standard error with terminal escape sequences. It remembers how many
 * lines the last drawing took, so clear can move the cursor back over them before the next drawing
 * or a printed line. Bars are drawn only when asked for and standard error is a terminal, but
 * printLine writes in either case.
 */
#include "ProgressDisplay.h"

#include <cmath>
#include <unistd.h>

namespace
{
constexpr int barWidth = 30, nameWidth = 28;

juce::String bar (float fraction)
{
    // Rounded down and clamped: 0.49 fills 14 of 30 cells and reads ' 49 %', and fractions outside
    // 0 to 1 give an empty or a full bar.
    const auto filled = juce::jlimit (0, barWidth, (int) std::floor (fraction * barWidth));
    return "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled) + "] "
         + juce::String (juce::jlimit (0, 100, (int) std::floor (fraction * 100.0f))).paddedLeft (' ', 3) + " %";
}

juce::String fitted (const juce::String& name)
{
    // Long names keep 25 characters plus '...', so the name column is always exactly 28 wide.
    const auto shown = name.length() > nameWidth ? name.substring (0, nameWidth - 3) + "..." : name;
    return shown + juce::String::repeatedString (" ", nameWidth - shown.length());
}

juce::String timeLeftText (double seconds)
{
    // Rounded up to whole seconds: 125.2 s reads 'about 2:06 left'.
    const auto whole = (int) std::ceil (seconds);
    return "about " + juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2) + " left";
}
} // namespace

ProgressDisplay::ProgressDisplay (bool shouldShow) : enabled (shouldShow && ::isatty (STDERR_FILENO) == 1) {}

ProgressDisplay::~ProgressDisplay()
{
    clear();
}

juce::StringArray ProgressDisplay::format (const std::vector<File>& running, const Batch& batch)
{
    juce::StringArray lines;
    const auto timeLeft = batch.secondsLeft ? "  " + timeLeftText (*batch.secondsLeft) : juce::String();

    // With a single file, the time left rides on that file's bar instead of on a batch line.
    if (batch.filesTotal == 1)
    {
        for (const auto& file : running)
            lines.add (fitted (file.name) + " " + bar (file.fraction) + timeLeft);

        return lines;
    }

    for (const auto& file : running)
        lines.add (fitted (file.name) + " " + bar (file.fraction));

    lines.add (fitted (juce::String (batch.filesDone) + " of " + juce::String (batch.filesTotal) + " files done") + " "
               + bar (batch.fraction) + timeLeft);
    return lines;
}

void ProgressDisplay::show (const std::vector<File>& running, const Batch& batch)
{
    if (! enabled)
        return;

    clear();
    const auto lines = format (running, batch);
    write (lines.joinIntoString ("\n") + "\n");
    linesShown = lines.size();
}

void ProgressDisplay::printLine (const juce::String& line)
{
    clear();
    write (line + "\n");
}

void ProgressDisplay::clear()
{
    // Up to the first bar, then erase to the end of the screen.
    if (linesShown > 0)
        write ("\x1b[" + juce::String (linesShown) + "A\r\x1b[J");

    linesShown = 0;
}

void ProgressDisplay::write (const juce::String& text) const
{
    const auto utf8 = text.toStdString();
    // Loops because write may accept only part of the text; an error or a zero return abandons the
    // rest.
    for (size_t done = 0; done < utf8.size();)
    {
        const auto written = ::write (STDERR_FILENO, utf8.data() + done, utf8.size() - done);
        if (written <= 0)
            return;
        done += (size_t) written;
    }
}
