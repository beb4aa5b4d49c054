#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "net/FrameStream.h"

namespace Mina {

// What a link reports to its owner. Every call runs on the link's I/O thread.
class LinkEvents {
public:
    // The connect finished; `ec` is set when it failed (current connection only,
    // under the lifecycle lock, in that case).
    virtual void linkConnected(const std::error_code& ec) = 0;
    // The read failed: `orderly` when the peer closed. Current connection only,
    // under the lifecycle lock.
    virtual void linkReadFailed(bool orderly, const std::string& reason) = 0;
    // A write failed; the frames still queued are dropped. Current connection
    // only, under the lifecycle lock.
    virtual void linkWriteFailed(const std::error_code& ec) = 0;

protected:
    ~LinkEvents() = default;
};

// One TCP connection at a time, on its own I/O thread: IPv4 with one-second
// send and receive time-outs and no Nagle delay, a read loop with exactly one
// read outstanding into the buffer the owner gives for it, whole frames
// written one after another, and close. Completions of a connection that was closed or replaced
// do nothing.
class TcpLink {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Where the next read goes (I/O thread, before each read).
    using ReadBuffer = std::function<std::span<std::uint8_t>()>;
    // Bytes just read, one read at a time; throwing fails the read.
    using Receive = std::function<void(const std::uint8_t* bytes, std::size_t n)>;

    TcpLink(LinkEvents& events, ReadBuffer readBuffer, Receive receive);
    ~TcpLink();
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Closes the previous connection and starts a new one. Throws when it cannot
    // start (std::out_of_range for a port outside 0..65535), nothing left open.
    void connect(const std::string& host, int port);
    // Queues one whole frame; false when there is no connected connection.
    bool write(Bytes frame);
    bool connected() const;
    // Ends the connection.
    void close();

    // Serialises connect, close and the owner's reaction to a failure.
    std::recursive_mutex& lifecycle() { return lifecycle_; }
    // Held while bytes are handed to Receive.
    std::mutex& receiveMutex() const { return receiveMutex_; }
    std::uint64_t bytesReceived() const { return bytesReceived_; }

private:
    struct Connection;

    std::shared_ptr<Connection> current() const;
    void onConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    void startRead(const std::shared_ptr<Connection>& conn);
    void onRead(const std::shared_ptr<Connection>& conn, const std::uint8_t* bytes,
                const std::error_code& ec, std::size_t n);
    void startWrite(const std::shared_ptr<Connection>& conn);
    void onWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    template <class F>
    void ifCurrent(const std::shared_ptr<Connection>& conn, F&& report);

    LinkEvents& events_;
    ReadBuffer readBuffer_;
    Receive receive_;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::recursive_mutex lifecycle_;
    mutable std::mutex holderMutex_;
    std::shared_ptr<Connection> conn_;
    mutable std::mutex receiveMutex_;
    std::atomic<std::uint64_t> bytesReceived_{0};
    std::thread ioThread_;
};

// A link that cuts its bytes into frames of `Format` (FrameStream). The
// owner's onBytes(frames, bytes, n) runs for each read; the frames of an
// incomplete frame stay in `frames` between reads.
template <class Format>
class FramedLink : public TcpLink {
public:
    using Frames = FrameStream<Format>;

    template <class OnBytes>
    FramedLink(LinkEvents& events, ReadBuffer readBuffer, OnBytes onBytes)
        : TcpLink(events, std::move(readBuffer),
                  [this, onBytes](const std::uint8_t* bytes, std::size_t n) {
                      onBytes(frames_, bytes, n);
                  }) {}
    // A read being handed on finishes before the frames go.
    ~FramedLink() { close(); }

    std::size_t pendingBytes() const {
        std::lock_guard guard(receiveMutex());
        return frames_.pendingBytes();
    }
    // Forgets an incomplete frame: a new connection starts from its first byte.
    void clearPending() {
        std::lock_guard guard(receiveMutex());
        frames_.clear();
    }

private:
    Frames frames_;
};

}  // namespace Mina
