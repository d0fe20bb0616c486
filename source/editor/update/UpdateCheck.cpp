#include "editor/update/UpdateCheck.h"

#include <algorithm>

namespace Update
{
namespace
{
constexpr int connectionTimeoutMs = 5000;
constexpr int maxRedirects = 5;

// A version is a few characters. Anything longer is not one, so no more than
// this is ever read, however much the server sends.
constexpr int maxResponseBytes = 64;

juce::StringArray splitVersion (const juce::String& s)
{
    return juce::StringArray::fromTokens (s.trim(), ".", "");
}

bool isValidVersion (const juce::String& s)
{
    const auto pieces = splitVersion (s);

    return pieces.size() == 3
        && std::all_of (pieces.begin(), pieces.end(), [] (const juce::String& piece)
                        {
                            return piece.isNotEmpty() && piece.containsOnly ("0123456789");
                        });
}

// Compares two digit strings as integers of any length, so no piece can overflow.
int compareAsIntegers (const juce::String& a, const juce::String& b)
{
    const auto x = a.trimCharactersAtStart ("0");
    const auto y = b.trimCharactersAtStart ("0");

    if (x.length() != y.length())
        return x.length() < y.length() ? -1 : 1;

    return x.compare (y);
}

// Both versions must be valid.
bool isNewer (const juce::String& candidate, const juce::String& reference)
{
    const auto candidatePieces = splitVersion (candidate);
    const auto referencePieces = splitVersion (reference);

    for (int i = 0; i < 3; ++i)
        if (const auto order = compareAsIntegers (candidatePieces[i], referencePieces[i]); order != 0)
            return order > 0;

    return false;
}
} // namespace

UpdateCheckThread::UpdateCheckThread (const juce::URL& address, juce::String current, ResultCallback callback)
    : juce::Thread ("TavrinOravel Update Check"),
      stream (address, false),
      currentVersion (std::move (current)),
      onResult (std::move (callback))
{
    stream.withConnectionTimeout (connectionTimeoutMs)
          .withNumRedirectsToFollow (maxRedirects);
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Cancelling the request ends run() soon, so waiting for it without a
    // time limit stays short.
    signalThreadShouldExit();
    stream.cancel();
    stopThread (-1);
}

void UpdateCheckThread::run()
{
    const auto response = fetchResponse();

    if (threadShouldExit() || onResult == nullptr)
        return;

    const auto updateAvailable = isValidVersion (response)
                              && isValidVersion (currentVersion)
                              && isNewer (response, currentVersion);

    // The owner destroys the checker before itself, so a checker that still
    // exists when the call arrives means its owner does too.
    juce::MessageManager::callAsync ([checker = juce::WeakReference<UpdateCheckThread> (this), updateAvailable, response]
                                     {
                                         if (checker != nullptr)
                                             checker->onResult (updateAvailable, response);
                                     });
}

juce::String UpdateCheckThread::fetchResponse()
{
    juce::String response;

    // A failed connection, an error page or a redirect that led nowhere must
    // not count, whatever its body says.
    if (stream.connect (nullptr) && stream.getStatusCode() == 200)
    {
        juce::MemoryOutputStream body;
        body.writeFromInputStream (stream, maxResponseBytes + 1);

        if (! stream.isError() && body.getDataSize() <= (size_t) maxResponseBytes)
            response = body.toString().trim();
    }

    // Closes the connection now rather than when the editor closes, leaving
    // the rest of an overlong body unread.
    stream.cancel();
    return response;
}
} // namespace Update
