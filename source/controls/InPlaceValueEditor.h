#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The small text field a control opens over its value so that a number can be
    typed. Return and focus loss commit, Escape dismisses.

    It hears those keys as a juce::TextEditor::Listener rather than through the
    text editor's std::function callbacks: closing destroys the text editor, and
    JUCE stops touching an editor (and the listener list being walked) once a
    listener has deleted it, whereas a std::function would be destroyed while it
    is still running. */
class InPlaceValueEditor final : private juce::TextEditor::Listener
{
public:
    struct Style
    {
        juce::Font font;
        juce::Colour textColour;
        juce::Justification justification;
        int maximumLength = 0;
        juce::String allowedCharacters;
    };

    InPlaceValueEditor() = default;
    ~InPlaceValueEditor() override = default;

    /** Called with the typed text after the field has closed. */
    std::function<void (const juce::String&)> onCommit;

    /** Called after the field has closed without a value. */
    std::function<void()> onDismiss;

    /** Opens a field on parent showing text, all selected (replacing an open one). */
    void show (juce::Component& parent, const Style&, const juce::String& text, juce::Rectangle<int> bounds);

    bool isOpen() const noexcept { return textEditor != nullptr; }

    /** Closes the field and hands its text to onCommit; nothing when closed. */
    void commit();

    /** Closes the field without a value; nothing when closed. */
    void dismiss();

private:
    /** Forgets the field before destroying it, so that a focus loss fired by
        the destruction finds nothing open. Returns the text it held. */
    juce::String close();

    void textEditorReturnKeyPressed (juce::TextEditor&) override { commit(); }
    void textEditorFocusLost (juce::TextEditor&) override { commit(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { dismiss(); }

    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_DECLARE_NON_COPYABLE (InPlaceValueEditor)
};
