#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Update
{
/** The page of the maker's website whose plain-text answer is the newest
    released version, major.minor.patch. */
inline constexpr const char* latestVersionAddress = ORAVEL_WEBSITE "/oravel-latest-version";

/** One GET request for the newest released version, on its own thread. The
    trimmed answer goes to onResult on the message thread, with updateAvailable
    true when it is a version newer than currentVersion. Failures (no network, a
    refused connection, the 5 s timeout, an answer other than HTTP 200 with a
    short major.minor.patch body) count as no update; nothing is reported.

    Destroying the checker cancels a request in flight and waits for the
    thread, and a result not yet delivered is then dropped, so onResult never
    runs after the checker is gone. */
class UpdateCheckThread final : public juce::Thread
{
public:
    using ResultCallback = std::function<void (bool updateAvailable, juce::String latestVersion)>;

    UpdateCheckThread (const juce::URL& address, juce::String currentVersion, ResultCallback onResult);
    ~UpdateCheckThread() override;

private:
    void run() override;
    juce::String fetchResponse();

    juce::WebInputStream stream;
    const juce::String currentVersion;
    const ResultCallback onResult;

    JUCE_DECLARE_WEAK_REFERENCEABLE (UpdateCheckThread)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheckThread)
};
} // namespace Update
