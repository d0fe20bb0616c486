/*
 * Tests of Update::UpdateCheckThread against a small HTTP server running in the test process on
 * the loopback address. Each test scripts a reply for a path, starts a checker that reports into
 * an Outcome for running version 1.0.7, then delivers messages with waitFor until the callback has
 * run. The server notes per path the request line, held connections, clients that left while held
 * and body bytes sent, under a mutex shared with its connection threads, so tests can check what
 * the checker actually did on the wire. The last two tests destroy the checker before its result
 * is delivered and expect the callback never to run.
 */
#include "TestHelpers.h"
#include "editor/UpdateCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <stdexcept>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using testing_support::dispatchPendingMessages;

// Delivers messages until the condition holds; gives up after a generous
// limit only so that a broken check fails instead of hanging.
bool waitFor (const std::function<bool()>& condition)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;

    // The condition is checked before each round of message delivery, so one that already holds
    // returns at once.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        dispatchPendingMessages();
        juce::Thread::sleep (1);
    }

    return true;
}

/** A tiny HTTP/1.1 server on 127.0.0.1, on a free port, answering each path
    with a scripted reply. Every connection is served on its own thread. */
class LoopbackHttpServer
{
public:
    struct Reply
    {
        // Defaults to 200; serve uses 404 for paths with no scripted reply.
        int status = 200;
        juce::String body {};
        juce::String location {};     // sent as a Location header when set
        int delayMs = 0;              // before the answer
        bool hold = false;            // no answer at all until the client leaves
        juce::int64 paddingBytes = 0; // spaces streamed after the body
    };

    LoopbackHttpServer()
        : previousSigpipeHandler (std::signal (SIGPIPE, SIG_IGN)) // a client that leaves mid-answer must not kill the test
    {
        // Port 0 lets the system choose a free port; url reads it back with getBoundPort.
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("no loopback listener");

        acceptor = std::thread ([this] { acceptConnections(); });
    }

    ~LoopbackHttpServer()
    {
        // Every loop in the server checks stopping at least every 20 ms, so setting it ends the
        // accept loop and every connection thread.
        stopping = true;
        // The acceptor is joined before the connection threads, since it is the only thread that
        // adds to connections.
        acceptor.join();

        for (auto& connection : connections)
            connection.join();

        std::signal (SIGPIPE, previousSigpipeHandler);
    }

    juce::URL url (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + path);
    }

    void setReply (const juce::String& path, const Reply& reply)
    {
        const std::scoped_lock lock (mutex);
        replies[path] = reply;
    }

    /** path answers through `hops` redirects, each one also carrying reply's
        body, before the last hop answers with reply itself. */
    void setReplyAfterRedirects (const juce::String& path, int hops, const Reply& reply)
    {
        // With path /p and two hops: /p answers 302 to /p/hop1, /p/hop1 answers 302 to /p/hop2,
        // and /p/hop2 answers with reply; each redirect also carries reply's body.
        for (int hop = 0; hop < hops; ++hop)
        {
            auto redirect = reply;
            redirect.status = 302;
            redirect.location = url (path + "/hop" + juce::String (hop + 1)).toString (false);
            setReply (hop == 0 ? path : path + "/hop" + juce::String (hop), redirect);
        }

        setReply (hops == 0 ? path : path + "/hop" + juce::String (hops), reply);
    }

    struct PathRecord
    {
        juce::String requestLine;
        // Counts connections on this path that were held without an answer.
        int heldConnections = 0;
        // Counts held connections whose client closed before the server stopped.
        int clientsLeftWhileHeld = 0;
        juce::int64 bodyBytesSent = 0;
    };

    PathRecord record (const juce::String& path) const
    {
        const std::scoped_lock lock (mutex);
        const auto found = records.find (path);
        // Returns a copy taken under the lock; a path never requested gives a zeroed record.
        return found != records.end() ? found->second : PathRecord {};
    }

private:
    void acceptConnections()
    {
        while (! stopping)
        {
            // Waits at most 20 ms for a connection so that stopping is seen promptly.
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            if (auto* socket = listener.waitForNextConnection())
            {
                // The connection thread takes ownership of the socket and closes it when serve
                // returns.
                connections.emplace_back ([this, socket]
                                          {
                                              std::unique_ptr<juce::StreamingSocket> owned (socket);
                                              serve (*owned);
                                          });
            }
        }
    }

    void serve (juce::StreamingSocket& socket)
    {
        const auto request = readRequestHead (socket);
        const auto requestLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
        // The path is the second space-separated field of the request line: "GET /x HTTP/1.1"
        // gives "/x".
        const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        Reply reply { 404, "no such page" };
        {
            const std::scoped_lock lock (mutex);
            // The request line is recorded for every path, scripted or not, before any reply is
            // sent.
            records[path].requestLine = requestLine;

            if (const auto found = replies.find (path); found != replies.end())
                reply = found->second;
        }

        // A held connection gets no bytes at all; the thread only watches for the client to close.
        if (reply.hold)
        {
            update (path, [] (PathRecord& r) { ++r.heldConnections; });

            if (waitUntilClientLeaves (socket))
                update (path, [] (PathRecord& r) { ++r.clientsLeftWhileHeld; });

            return;
        }

        juce::Thread::sleep (reply.delayMs);

        // Content-Length counts the body's UTF-8 bytes plus the padding, so a client that trusts
        // it expects every padding byte.
        auto head = "HTTP/1.1 " + juce::String (reply.status) + " " + reasonPhrase (reply.status) + "\r\n"
                  + "Content-Type: text/plain\r\n"
                  + "Content-Length: " + juce::String (reply.body.getNumBytesAsUTF8() + (size_t) reply.paddingBytes) + "\r\n"
                  + "Connection: close\r\n";

        if (reply.location.isNotEmpty())
            head << "Location: " << reply.location << "\r\n";

        head << "\r\n";

        if (! sendAll (socket, head.toRawUTF8(), head.getNumBytesAsUTF8()))
            return;

        if (! sendAll (socket, reply.body.toRawUTF8(), reply.body.getNumBytesAsUTF8()))
            return;

        // Bytes are counted only once sent, body first and then each padding chunk, so a client
        // that stops reading early leaves a small total.
        update (path, [&] (PathRecord& r) { r.bodyBytesSent += (juce::int64) reply.body.getNumBytesAsUTF8(); });

        // Padding goes out in 16 KiB pieces; 64 MiB of padding takes 4096 writes.
        const std::vector<char> spaces (16384, ' ');

        for (auto left = reply.paddingBytes; left > 0;)
        {
            const auto chunk = (size_t) std::min<juce::int64> (left, (juce::int64) spaces.size());

            if (! sendAll (socket, spaces.data(), chunk))
                return;

            left -= (juce::int64) chunk;
            update (path, [&] (PathRecord& r) { r.bodyBytesSent += (juce::int64) chunk; });
        }
    }

    juce::String readRequestHead (juce::StreamingSocket& socket) const
    {
        juce::MemoryOutputStream head;

        // Reads one byte at a time until the blank line that ends the head, 8192 bytes, stop, or a
        // failed read.
        while (! stopping && ! head.toString().contains ("\r\n\r\n") && head.getDataSize() < 8192)
        {
            if (socket.waitUntilReady (true, 20) != 1)
                continue;

            char byte;

            if (socket.read (&byte, 1, false) != 1)
                break;

            head.writeByte (byte);
        }

        return head.toString();
    }

    // Any bytes the client still sends are discarded; a read of zero or less means the client
    // closed, and true is returned. Stopping first returns false.
    bool waitUntilClientLeaves (juce::StreamingSocket& socket) const
    {
        while (! stopping)
        {
            if (socket.waitUntilReady (true, 20) == 0)
                continue;

            char byte;

            if (socket.read (&byte, 1, false) <= 0)
                return true;
        }

        return false;
    }

    // Waits for room before every write, so that stopping never waits on a
    // client that has stopped reading.
    bool sendAll (juce::StreamingSocket& socket, const char* data, size_t size) const
    {
        while (size > 0)
        {
            if (stopping)
                return false;

            const auto ready = socket.waitUntilReady (false, 20);

            if (ready < 0)
                return false;

            if (ready == 0)
                continue;

            const auto sent = socket.write (data, (int) size);

            // A partial write advances the pointer and the rest is sent on the next pass.
            if (sent <= 0)
                return false;

            data += sent;
            size -= (size_t) sent;
        }

        return true;
    }

    template <typename Change>
    void update (const juce::String& path, Change change)
    {
        const std::scoped_lock lock (mutex);
        change (records[path]);
    }

    static juce::String reasonPhrase (int status)
    {
        // Only the statuses these tests use get their standard phrases; any other status gets a
        // generic word.
        switch (status)
        {
            case 200: return "OK";
            case 302: return "Found";
            case 404: return "Not Found";
            default:  return "Status";
        }
    }

    using SignalHandler = void (*) (int);
    SignalHandler previousSigpipeHandler;
    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    std::thread acceptor;
    std::vector<std::thread> connections; // touched by the acceptor only until it is joined

    // Guards replies and records across the acceptor and connection threads; mutable so the const
    // record() can lock it.
    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    std::map<juce::String, PathRecord> records;
};

struct Outcome
{
    // Counts deliveries, so a result delivered twice or not at all shows up.
    int calls = 0;
    bool updateAvailable = false;
    juce::String latestVersion;
};

std::unique_ptr<Update::UpdateCheckThread> startCheck (const juce::URL& address, Outcome& outcome)
{
    // The callback holds outcome by reference; each test declares its Outcome before its checker,
    // so the checker is destroyed first.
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

    const struct
    {
        const char* name;
        Reply reply;
        // A null expectedVersion means no update may be offered.
        const char* expectedVersion = nullptr; // an update to this version; none when null
        // The cases expect five redirects to be followed and six to end with no update.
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
        // The probe listener is destroyed when the lambda returns, so the port it held has no
        // listener.
        probe.createListener (0, "127.0.0.1");
        return juce::URL ("http://127.0.0.1:" + juce::String (probe.getBoundPort()) + "/oravel-latest-version");
    }();

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);

        // Each case gets its own path, so one case's records never mix with another's.
        const auto path = "/case" + juce::String ((int) i) + "/oravel-latest-version";
        server.setReplyAfterRedirects (path, c.redirects, c.reply);

        Outcome outcome;
        const auto checker = startCheck (c.refused ? refusedAddress : server.url (path), outcome);
        // A timeout here stops the whole test rather than running later cases.
        ASSERT_TRUE (waitFor ([&] { return outcome.calls > 0; }));

        EXPECT_EQ (outcome.updateAvailable, c.expectedVersion != nullptr);

        if (c.expectedVersion != nullptr)
        {
            EXPECT_EQ (outcome.latestVersion, c.expectedVersion);
        }

        if (! c.refused)
        {
            // For redirect cases the record is the first hop's; the request must be a plain
            // HTTP/1.1 GET of exactly that path.
            EXPECT_EQ (server.record (path).requestLine, "GET " + path + " HTTP/1.1");
        }
    }
}

TEST (UpdateCheck, AnOverlongAnswerIsNotReadWhole)
{
    // 64 MiB of spaces follow the five-byte body.
    constexpr juce::int64 padding = 64 * 1024 * 1024;

    LoopbackHttpServer server;
    server.setReply ("/oravel-latest-version", { .body = "1.0.8", .paddingBytes = padding });

    Outcome outcome;
    const auto checker = startCheck (server.url ("/oravel-latest-version"), outcome);
    ASSERT_TRUE (waitFor ([&] { return outcome.calls > 0; }));

    // Read whole and trimmed, this body would be a valid newer version.
    EXPECT_FALSE (outcome.updateAvailable);
    // Fewer than 16 MiB may have been sent, so the checker stopped reading long before the end.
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
    // The second check starts only once the server is holding the yardstick's connection, so a
    // count of 2 means both are held.
    ASSERT_TRUE (waitFor ([&] { return held() == 1; }));

    Outcome outcome;
    auto checker = startCheck (address, outcome);
    ASSERT_TRUE (waitFor ([&] { return held() == 2; }));

    // Destroying the checker returns while its request is still held.
    checker.reset();

    // The yardstick still running shows the destruction did not wait out the timeout.
    EXPECT_TRUE (yardstick->isThreadRunning());
    // The server sees the destroyed checker's connection close.
    EXPECT_TRUE (waitFor ([&] { return server.record ("/oravel-latest-version").clientsLeftWhileHeld == 1; }));
    // Delivers anything still pending; the destroyed checker's callback must not run.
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

    // Now the queue is delivered; the callback of the destroyed checker must not run.
    dispatchPendingMessages();
    EXPECT_EQ (outcome.calls, 0);
}
} // namespace
