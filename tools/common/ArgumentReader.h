#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a command-line tool's arguments one at a time. Option values are
    checked as they are read, and the first problem is kept as a one-line
    error ("--mix must be a number from 0 to 125"); reading stops there. */
class ArgumentReader
{
public:
    explicit ArgumentReader (juce::StringArray arguments);

    /** Moves to the next argument; false at the end or after a problem. */
    bool next();
    const juce::String& current() const noexcept { return arguments.getReference (index); }

    /** The value after the current option: as it stands, as a file relative
        to the working folder, or as a finite number from low to high. */
    std::optional<juce::String> text();
    std::optional<juce::File> file();
    std::optional<double> number (double low, double high);

    /** Takes the current argument, which no option claimed, as the one input
        file; an unknown option or a second input is a problem. */
    void readInput (juce::File& input);

    /** The same for a tool that takes any number of inputs: adds it to them. */
    void readInputs (juce::Array<juce::File>& inputs);

    /** True when every argument was read without a problem; else error says why. */
    bool finish (juce::String& error) const;

    void fail (const juce::String& message);
    bool failed() const noexcept { return error.isNotEmpty(); }

    /** text as a finite number, or nothing. */
    static std::optional<double> parseNumber (const juce::String& text);

private:
    bool isOption() const;

    juce::StringArray arguments;
    int index = -1;
    bool haveInput = false;
    juce::String error;
};
