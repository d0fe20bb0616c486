#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One user change of a control as a host records it: opened when the user
    first moves the value and closed when they let go, so that touch and latch
    automation, undo and the host's "control is held" all see one change.

    A press holds the gesture open until it is released; a wheel notch or a
    key step opens it (or keeps it open) until the wheel and the keys have
    rested for idleEndMs. A change made outside any gesture, such as a reset
    or a typed value, is a gesture of its own. Whatever is open is closed when
    the control stops showing (it may then never hear the release) or goes, so
    begin and end always pair up. */
class UserGesture final : private juce::Timer,
                          private juce::ComponentListener
{
public:
    /** How long the wheel and the keys must rest before their gesture ends. */
    static constexpr int idleEndMs = 400;

    explicit UserGesture (juce::Component& control);
    ~UserGesture() override;

    std::function<void()> onBegin, onEnd;

    /** A press: open until release(). */
    void hold();

    /** A wheel notch or key step: open until the rest, or part of a held gesture. */
    void nudge();

    /** Closes whatever is open. */
    void release();

    /** Runs change inside a gesture: the open one, or one of its own. */
    void perform (const std::function<void()>& change);

    bool isOpen() const noexcept { return state != State::closed; }

private:
    enum class State
    {
        closed,
        held,
        untilRest
    };

    void open (State);
    void timerCallback() override { release(); }
    void componentVisibilityChanged (juce::Component&) override { releaseUnlessShowing(); }
    void componentParentHierarchyChanged (juce::Component&) override { releaseUnlessShowing(); }
    void releaseUnlessShowing();

    juce::Component& control;
    State state = State::closed;

    JUCE_DECLARE_NON_COPYABLE (UserGesture)
};
