/*
 * Owns a short-lived TextEditor. show builds it styled, fully selected and focused on the parent.
 * commit and dismiss close the field before they call back, so a callback or a focus loss during
 * closing finds nothing open.
 */
#include "controls/InPlaceValueEditor.h"

void InPlaceValueEditor::show (juce::Component& parent, const Style& style, const juce::String& text,
                               juce::Rectangle<int> bounds)
{
    // An open field being replaced closes silently, and neither onCommit nor onDismiss runs.
    close();

    textEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *textEditor;
    editor.setJustification (style.justification);
    editor.setInputRestrictions (style.maximumLength, style.allowedCharacters);
    editor.setBorder (juce::BorderSize<int> (0));

    editor.setColour (juce::TextEditor::textColourId, style.textColour);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, style.textColour.withAlpha ((juce::uint8) 0x33));
    editor.setColour (juce::TextEditor::highlightedTextColourId, style.textColour);

    editor.setFont (style.font);
    editor.setText (text, juce::dontSendNotification);
    // setFont only affects text added afterwards, so the text already set is restyled here.
    editor.applyFontToAllText (style.font);
    editor.selectAll();
    editor.setBounds (bounds);
    editor.addListener (this);

    parent.addAndMakeVisible (editor);

    // Focus is taken only while the editor is on screen. Under a hidden parent, the field opens
    // unfocused.
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void InPlaceValueEditor::commit()
{
    if (! isOpen())
        return;

    // Closing first means isOpen() is false inside onCommit, which may safely call show again.
    const auto text = close();

    if (onCommit != nullptr)
        onCommit (text);
}

void InPlaceValueEditor::dismiss()
{
    if (! isOpen())
        return;

    close();

    if (onDismiss != nullptr)
        onDismiss();
}

juce::String InPlaceValueEditor::close()
{
    const auto closing = std::move (textEditor);
    // With no field open, this returns an empty string.
    return closing != nullptr ? closing->getText() : juce::String();
}
