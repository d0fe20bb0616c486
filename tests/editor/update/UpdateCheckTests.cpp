/*
 * Tests the background update check against a loopback HTTP server, with 1.0.7 as the running
 * version throughout. startCheck builds and starts a checker whose callback fills an Outcome, and
 * each test waits either for that callback or for records on the server side. The cases cover
 * version comparison and strict parsing, HTTP status, redirects, a slow answer, a refused
 * connection, an overlong body, cancelling a held request by destroying the checker, and dropping
 * a result that was posted but not yet delivered.
 */
#include "editor/update/UpdateCheck.h"

#include "support/LoopbackHttpServer.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using testing_support::dispatchPendingMessages;
using testing_support::LoopbackHttpServer;
using testing_support::waitFor;

struct Outcome
{
    // Counting calls lets a test wait for the first delivery and also prove that a dropped result
    // never arrives.
    int calls = 0;
    bool updateAvailable = false;
    juce::String latestVersion;
};

std::unique_ptr<Update::UpdateCheckThread> startCheck (const juce::URL& address, Outcome& outcome)
{
    // Captures the Outcome by reference, so the Outcome must outlive the checker and any result
    // still waiting for delivery. Each test declares it before the checker, so it is destroyed
    // last.
    auto recordResult = [&outcome] (bool updateAvailable, juce::String latestVersion)
    {
        ++outcome.calls;
        outcome.updateAvailable = updateAvailable;
        outcome.latestVersion = latestVersion;
    };

    auto checker = std::make_unique<Update::UpdateCheckThread> (address, "1.0.7", recordResult);
    checker->startThread (juce::Thread::Priority::normal);
    return checker;
}

// The running version is 1.0.7 throughout.
TEST (UpdateCheck, TheServersAnswerDecidesWhetherAnUpdateIsOffered)
{
    using Reply = LoopbackHttpServer::Reply;

    // Worked: 1.0.10 beats 1.0.7 because the pieces compare as integers, 10 over 7, where text
    // order would put 1 before 7. 1.0.007 is 7 and therefore equal, and a last piece past 2^64
    // still counts as larger instead of wrapping.
    const struct
    {
        const char* name;
        Reply reply;
        const char* expectedVersion = nullptr; // an update to this version; none when null
        // Redirect hops before the real reply; five are followed, and six give no update.
        int redirects = 0;
        bool refused = false;
    } cases[] = {
        { "newer patch", { .body = "1.0.8" }, "1.0.8" },
        { "same version", { .body = "1.0.7" } },
        { "older patch", { .body = "1.0.6" } },
        { "older major", { .body = "0.9.9" } },
        { "newer minor", { .body = "1.1.0" }, "1.1.0" },
        { "newer major", { .body = "2.0.0" }, "2.0.0" },
        { "white space around, 10 > 7 as integers", { .body = " 1.0.10\n" }, "1.0.10" },
        { "leading zeros, equal as integers", { .body = "1.0.007" } },
        { "2^64 + 3, beyond machine integers", { .body = "1.0.18446744073709551619" }, "1.0.18446744073709551619" },
        { "two pieces", { .body = "1.0" } },
        { "empty piece", { .body = "1..8" } },
        { "letter v in front", { .body = "v1.0.8" } },
        { "fourth piece", { .body = "1.0.8.1" } },
        { "suffix", { .body = "1.0.8-beta" } },
        { "empty body", { .body = "" } },
        { "HTML error page", { .body = "<html><body>502 Bad Gateway</body></html>" } },
        { "404 whose body is a version", { .status = 404, .body = "1.0.8" } },
        { "slow answer within the timeout", { .body = "1.0.8", .delayMs = 1500 }, "1.0.8" },
        { "five redirects", { .body = "1.0.8" }, "1.0.8", 5 },
        { "six redirects", { .body = "1.0.8" }, nullptr, 6 },
        { "refused connection", {}, nullptr, 0, true },
    };

    LoopbackHttpServer server;

    // A port that was free a moment ago and has no listener now.
    const auto refusedAddress = []
    {
        juce::StreamingSocket probe;
        // Port 0 asks the system for any free port. The probe socket is destroyed when the lambda
        // returns, so nothing listens there when the check connects.
        probe.createListener (0, "127.0.0.1");
        return juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/oravel-latest-version");
    }();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);

        // A separate path for each case keeps every case's redirect chain and request record apart
        // on the shared server.
        const auto path = "/case" + juce::String ((int) i) + "/oravel-latest-version";
        server.setReplyAfterRedirects (path, c.redirects, c.reply);

        Outcome outcome;
        const auto checker = startCheck (c.refused ? refusedAddress : server.url (path), outcome);
        // The result of waitFor is asserted, so a case whose callback never comes stops the test
        // instead of reading a stale Outcome.
        ASSERT_TRUE (waitFor ([&] { return outcome.calls > 0; }));

        EXPECT_EQ (outcome.updateAvailable, c.expectedVersion != nullptr);

        if (c.expectedVersion != nullptr)
        {
            EXPECT_EQ (outcome.latestVersion, c.expectedVersion);
        }

        if (! c.refused)
        {
            // The first request of each case must be a plain HTTP/1.1 GET for the exact path.
            EXPECT_EQ (server.record (path).requestLine, "GET " + path + " HTTP/1.1");
        }
    }
}

TEST (UpdateCheck, AnOverlongAnswerIsNotReadWhole)
{
    // 64 MiB of padding; the check must stop reading well before a quarter of it, 16 MiB, has been
    // sent.
    constexpr juce::int64 padding = 64 * 1024 * 1024;

    LoopbackHttpServer server;
    server.setReply ("/oravel-latest-version", { .body = "1.0.8", .paddingBytes = padding });

    Outcome outcome;
    const auto checker = startCheck (server.url ("/oravel-latest-version"), outcome);
    ASSERT_TRUE (waitFor ([&] { return outcome.calls > 0; }));

    // Read whole and trimmed, this body would be a valid newer version.
    EXPECT_FALSE (outcome.updateAvailable);
    EXPECT_LT (server.record ("/oravel-latest-version").bodyBytesSent, padding / 4);
}

TEST (UpdateCheck, DestroyingTheCheckerWhileTheServerDelaysCancelsTheRequest)
{
    LoopbackHttpServer server;
    server.setReply ("/oravel-latest-version", { .hold = true });
    const auto address = server.url ("/oravel-latest-version");
    const auto held = [&] { return server.record ("/oravel-latest-version").heldConnections; };

    // The yardstick: a check started earlier on an equally held request, which
    // can only end through the 5 s timeout. It is still running after the
    // destruction exactly when that did not wait for the timeout.
    Outcome yardstickOutcome;
    const auto yardstick = startCheck (address, yardstickOutcome);
    // Waiting for the first held connection before starting the second makes the yardstick the
    // older request.
    ASSERT_TRUE (waitFor ([&] { return held() == 1; }));

    Outcome outcome;
    auto checker = startCheck (address, outcome);
    ASSERT_TRUE (waitFor ([&] { return held() == 2; }));

    // Destroying the checker must abandon its held request instead of waiting out the timeout, and
    // its result must never be delivered later.
    checker.reset();

    EXPECT_TRUE (yardstick->isThreadRunning());
    EXPECT_TRUE (waitFor ([&] { return server.record ("/oravel-latest-version").clientsLeftWhileHeld == 1; }));
    // Delivering pending messages gives any result posted by the destroyed checker its chance to
    // arrive.
    dispatchPendingMessages();
    EXPECT_EQ (outcome.calls, 0);
}

TEST (UpdateCheck, AResultNotYetDeliveredIsDroppedWithTheChecker)
{
    LoopbackHttpServer server;
    server.setReply ("/oravel-latest-version", { .body = "1.0.8" });

    Outcome outcome;
    auto checker = startCheck (server.url ("/oravel-latest-version"), outcome);

    // No messages are delivered meanwhile, so the posted result waits in the queue.
    ASSERT_TRUE (checker->waitForThreadToExit (20000));
    checker.reset();

    dispatchPendingMessages();
    EXPECT_EQ (outcome.calls, 0);
}
} // namespace
