#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/EventArgs.h"
#include "net/EventTarget.h"
#include "net/ReceivedMessages.h"
#include "net/ServerFrame.h"

namespace Mina {

// The one connection to the game server. Requests go out with a 20-byte header;
// replies come in with a 12-byte header, are reassembled and unpacked on the
// I/O thread and reach the main thread only through the out-queue as
// "onEventBackFromServer" and "onConnectStatus".
class MinaClient : public EventTarget {
public:
    static constexpr int packageHeadSize = 12;
    static constexpr int kRequestHeadSize = 20;
    static constexpr std::size_t kReceiveBufferSize = 1 << 20;

    // Request-to-answer timing; read when an instance is made.
    static inline bool printLog = false;

    // The constructor: throws std::logic_error "Only one instance of MinaClient!"
    // while one exists. The new client becomes `app`.
    static std::shared_ptr<MinaClient> create();
    static std::shared_ptr<MinaClient> app();

    ~MinaClient() override;

    void ConnectServer(const std::string& host, int port);
    // Each returns the call id used, 0 for event type -1, or -1 when not connected.
    int SendClientCall(int requestEvent, const Bytes& protobuf);
    // Also -1 for no payload or when compression fails.
    int SendClientCallWithZip(int requestEvent, const Bytes* protobuf);
    int SendClienCallByString(int requestEvent, std::string_view protobuf);
    int SendClientParamCall(int requestEvent, std::string_view protobuf);
    bool NetIsConnect() const;

    void Close();
    void reset();
    void OnDisconnected(const std::string& msg);
    void destroy();

    int callID() const { return callID_; }
    // Bytes taken from the socket so far; lets tests wait for a read to land.
    std::uint64_t bytesReceived() const { return bytesReceived_; }
    // Bytes of an incomplete frame held between reads.
    std::size_t pendingBytes() const;

    Method findEventMethod(std::string_view name) const override;
    std::string eventTargetText() const override { return "Mina.MinaClient"; }

    // Milliseconds from 1970-01-01 to the local wall-clock time, as the request
    // header carries it.
    static std::int64_t localTimestamp();

private:
    struct Connection;

    MinaClient();
    void initialize();
    void installEvents();
    void initMinaClient();
    void OnRegister();
    void OnRemove();

    int send(int requestEvent, const std::uint8_t* data, std::size_t n, bool bZip);
    int WriteMessage(std::int16_t requestEvent, const std::uint8_t* data, std::size_t n, bool bZip);
    void startWrite(const std::shared_ptr<Connection>& conn);
    void startRead(const std::shared_ptr<Connection>& conn);
    void OnConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    void OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec, std::size_t n);
    void OnWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    void OnReceive(const std::uint8_t* bytes, std::size_t length);
    void OnReceivedMessage(const std::uint8_t* payload, std::size_t length, bool bCompress,
                           std::int16_t eventType, std::int32_t netCall);
    void ConnectStatus(bool success);
    // A failure seen on an I/O thread counts only for the connection it happened on.
    template <class F>
    void failIfCurrent(const std::shared_ptr<Connection>& conn, F&& onFailure);
    std::shared_ptr<Connection> currentClient() const;
    void closeClient();
    void zeroReceiveBuffer();
    void recordSend(std::int32_t callId);
    void checkAnswerTime(std::int16_t eventType, std::int32_t netCall);

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> ioThreads_;

    // Serialises connect, close and the reaction to a failure.
    std::recursive_mutex lifecycle_;
    mutable std::mutex clientMutex_;
    std::shared_ptr<Connection> client_;

    // The receive buffer and the partial-frame store, used by the one outstanding read.
    mutable std::mutex receiveMutex_;
    std::unique_ptr<std::uint8_t[]> byteBuffer_;
    ServerFrameStream memStream_;
    // Messages of the read being parsed, fired together when it is done.
    ReceivedMessages receivedMessages_;
    std::vector<MessageArgs> received_;

    std::atomic<int> callID_{1};
    std::atomic<bool> hasDisConect_{false};
    std::atomic<std::uint64_t> bytesReceived_{0};

    std::mutex logMutex_;
    std::optional<std::map<std::int32_t, std::int64_t>> logDic_;
};

}  // namespace Mina
