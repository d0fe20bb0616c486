/*
 * Serves scripted HTTP/1.1 replies on the loopback interface, so tests can point a URL client at
 * known answers. The constructor binds a listener to a free port and starts an acceptor thread.
 * The acceptor gives each connection its own thread, which reads the request head, looks up the
 * Reply for the path and writes it. The test thread and the connection threads share the replies
 * and per-path records under one mutex. Destruction sets stopping, which each socket wait loop
 * checks every 20 ms, then joins all threads.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support
{
/** A tiny HTTP/1.1 server on 127.0.0.1, on a free port, answering each path
    with a scripted reply. Every connection is served on its own thread. */
class LoopbackHttpServer
{
public:
    // Fields other than status and body change how the answer is delivered. A default Reply is an
    // immediate 200 with an empty body.
    struct Reply
    {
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
        // Port 0 lets the system pick a free port, which url() reads back. A failed bind throws,
        // so no server exists without a listener.
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("no loopback listener");

        acceptor = std::thread ([this] { acceptConnections(); });
    }

    ~LoopbackHttpServer()
    {
        // The acceptor is joined before connections is walked, because until then it may still
        // append to it. A connection thread only returns once its loops see stopping, after any
        // delayMs sleep has run out.
        stopping = true;
        acceptor.join();

        for (auto& connection : connections)
            connection.join();

        // Restored only after every thread is joined, so no write to a departed client happens
        // under the previous handler.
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
        // With hops 2 and path "/a", "/a" redirects to "/a/hop1", which redirects to "/a/hop2",
        // and "/a/hop2" answers with reply. Every redirect keeps each field of reply except status
        // and location.
        for (int hop = 0; hop < hops; ++hop)
        {
            auto redirect = reply;
            redirect.status = 302;
            // Location holds the absolute URL of the next hop, built from the bound port.
            redirect.location = url (path + "/hop" + juce::String (hop + 1)).toString (false);
            setReply (hop == 0 ? path : path + "/hop" + juce::String (hop), redirect);
        }

        // With hops 0 the loop does nothing and path answers with reply directly.
        setReply (hops == 0 ? path : path + "/hop" + juce::String (hops), reply);
    }

    struct PathRecord
    {
        juce::String requestLine;
        int heldConnections = 0;
        int clientsLeftWhileHeld = 0;
        juce::int64 bodyBytesSent = 0;
    };

    // Returns a copy taken under the lock. A path never requested yields a zeroed record with an
    // empty request line.
    PathRecord record (const juce::String& path) const
    {
        const std::scoped_lock lock (mutex);
        const auto found = records.find (path);
        return found != records.end() ? found->second : PathRecord {};
    }

private:
    void acceptConnections()
    {
        while (! stopping)
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            if (auto* socket = listener.waitForNextConnection())
            {
                // The thread owns the socket and closes it when serve returns.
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
        // From "GET /a HTTP/1.1" this takes "/a". A query string stays part of the path, so a
        // scripted key must include it to match.
        const auto path = requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        // Unscripted paths get 404, but their request line is still recorded.
        Reply reply { 404, "no such page" };
        {
            const std::scoped_lock lock (mutex);
            records[path].requestLine = requestLine;

            if (const auto found = replies.find (path); found != replies.end())
                reply = found->second;
        }

        if (reply.hold)
        {
            update (path, [] (PathRecord& r) { ++r.heldConnections; });

            // True only if the client closed before the server began stopping.
            if (waitUntilClientLeaves (socket))
                update (path, [] (PathRecord& r) { ++r.clientsLeftWhileHeld; });

            return;
        }

        juce::Thread::sleep (reply.delayMs);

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

        // The body is counted only once all of it is written, and padding chunk by chunk, so
        // bodyBytesSent shows how much was written before a client left.
        update (path, [&] (PathRecord& r) { r.bodyBytesSent += (juce::int64) reply.body.getNumBytesAsUTF8(); });

        const std::vector<char> spaces (16384, ' ');

        // For example, 40000 padding bytes go out as 16384, 16384 and 7232.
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

        // Reads one byte at a time, so nothing past the blank line is taken. It stops at the blank
        // line, at 8192 bytes, on stopping, or when a read returns anything but one byte.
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

    bool waitUntilClientLeaves (juce::StreamingSocket& socket) const
    {
        while (! stopping)
        {
            // Readiness and errors both lead to a read. A result of zero or less means the client
            // closed, and any bytes it sends are discarded.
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

            // After a partial write, data moves past what was sent and the loop waits for room to
            // send the rest.
            const auto sent = socket.write (data, (int) size);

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
    // Set only by the destructor and polled by every thread's loop.
    std::atomic<bool> stopping { false };
    std::thread acceptor;
    std::vector<std::thread> connections; // touched by the acceptor only until it is joined

    // Guards replies and records. It is mutable so the const record() can lock it.
    mutable std::mutex mutex;
    std::map<juce::String, Reply> replies;
    std::map<juce::String, PathRecord> records;
};
} // namespace testing_support
