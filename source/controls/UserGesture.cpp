/*
 * Keeps one host-visible gesture for a control: hold opens it until release, nudge opens it with
 * an idleEndMs timer restarted by each nudge, and perform wraps a lone change unless a gesture is
 * open. onBegin runs only on opening from closed, and onEnd only on closing.
 */
#include "controls/UserGesture.h"

UserGesture::UserGesture (juce::Component& controlToFollow)
    : control (controlToFollow)
{
    control.addComponentListener (this);
}

UserGesture::~UserGesture()
{
    control.removeComponentListener (this);
    release();
}

void UserGesture::releaseUnlessShowing()
{
    if (! control.isShowing())
        release();
}

void UserGesture::open (State newState)
{
    const auto wasClosed = ! isOpen();
    state = newState;

    if (wasClosed && onBegin != nullptr)
        onBegin();
}

void UserGesture::hold()
{
    stopTimer();
    open (State::held);
}

void UserGesture::nudge()
{
    // A nudge during a held gesture starts no timer, so only release ends it.
    if (state == State::held)
        return;

    open (State::untilRest);
    startTimer (idleEndMs);
}

void UserGesture::release()
{
    stopTimer();

    if (! isOpen())
        return;

    state = State::closed;

    if (onEnd != nullptr)
        onEnd();
}

void UserGesture::perform (const std::function<void()>& change)
{
    if (isOpen())
    {
        change();
        return;
    }

    open (State::held);
    change();
    release();
}
