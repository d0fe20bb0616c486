/*
 * Walks a tool's argument list with a single index that starts before the first argument, so
 * next() must succeed before current() is used. The option readers text, file and number take the
 * following argument by moving the index on. Every problem goes through fail, which keeps only the
 * first message. Once that has happened next() returns false, which ends the caller's loop, and
 * finish reports the kept message.
 */
#include "ArgumentReader.h"

#include <cmath>
#include <cstdlib>

ArgumentReader::ArgumentReader (juce::StringArray args) : arguments (std::move (args)) {}

bool ArgumentReader::next()
{
    if (failed() || index + 1 >= arguments.size())
        return false;

    ++index;
    return true;
}

void ArgumentReader::readInput (juce::File& input)
{
    if (isOption())
        fail ("unknown option " + current());
    else if (haveInput)
        fail ("more than one input file given");
    else
        input = juce::File::getCurrentWorkingDirectory().getChildFile (current());

    // Set on every branch, so a second plain argument gets the "more than one input" message.
    haveInput = true;
}

void ArgumentReader::readInputs (juce::Array<juce::File>& inputs)
{
    if (isOption())
        fail ("unknown option " + current());
    else
        inputs.add (juce::File::getCurrentWorkingDirectory().getChildFile (current()));
}

bool ArgumentReader::isOption() const
{
    // A lone "-" is a plain argument, not an option.
    return current().startsWith ("-") && current().length() > 1;
}

bool ArgumentReader::finish (juce::String& message) const
{
    message = error;
    return ! failed();
}

void ArgumentReader::fail (const juce::String& message)
{
    if (! failed())
        error = message;
}

std::optional<juce::String> ArgumentReader::text()
{
    const auto name = current();

    if (index + 1 >= arguments.size())
    {
        // For example, "-o" as the last argument gives "-o needs a value".
        fail (name + " needs a value");
        return std::nullopt;
    }

    // Moves onto the value, so the next call to next() lands on the argument after it.
    return arguments[++index];
}

std::optional<juce::File> ArgumentReader::file()
{
    if (const auto name = text())
        return juce::File::getCurrentWorkingDirectory().getChildFile (*name);

    return std::nullopt;
}

std::optional<double> ArgumentReader::number (double low, double high)
{
    // The option's name is taken before text() moves the index, so the message names the option,
    // not its value.
    const auto name = current();
    const auto value = text();

    if (! value)
        return std::nullopt;

    const auto parsed = parseNumber (*value);
    if (! parsed || *parsed < low || *parsed > high)
    {
        fail (name + " must be a number from " + juce::String (low) + " to " + juce::String (high));
        return std::nullopt;
    }

    return parsed;
}

std::optional<double> ArgumentReader::parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // Empty text, trailing characters as in "12dB" or "loud", and inf or nan (which strtod
    // accepts) are all refused; leading spaces are skipped by strtod.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
