#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tvui
{
/** The editor's thirteen colours. Built once by the editor and copied by value
    into every component that paints with them. */
struct Palette
{
    juce::Colour blue0 { 0xfffafcfe };
    juce::Colour blue1 { 0xfff6f9fe };
    juce::Colour blue2 { 0xffeef3fc };
    juce::Colour blue3 { 0xffdae4f3 };
    juce::Colour blue4 { 0xffc8d8f0 };
    juce::Colour blue5 { 0xff8dafe3 };
    juce::Colour blue6 { 0xff91a8ca };
    juce::Colour blue7 { 0xff598bff };
    juce::Colour blue8 { 0xff2e538a };
    juce::Colour blue9 { 0xff19407b };
    juce::Colour violet0 { 0xffbd39ed };
    juce::Colour violet1 { 0xff9c00eb };
    juce::Colour violet2 { 0xff660099 };
};
} // namespace tvui
