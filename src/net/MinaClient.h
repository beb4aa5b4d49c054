#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/EventArgs.h"
#include "net/EventTarget.h"
#include "net/ReceivedMessages.h"
#include "net/ServerFrame.h"
#include "net/TcpLink.h"

namespace Mina {

// The one connection to the game server. Requests go out with a 20-byte header;
// replies come in with a 12-byte header, are reassembled and unpacked on the
// I/O thread and reach the main thread only through the network inbox, as
// connection changes and messages.
class MinaClient : public EventTarget, private LinkEvents {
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
    std::uint64_t bytesReceived() const { return link_.bytesReceived(); }
    // Bytes of an incomplete frame held between reads.
    std::size_t pendingBytes() const;

    std::string eventTargetText() const override { return "Mina.MinaClient"; }

    // Milliseconds from 1970-01-01 to the local wall-clock time, as the request
    // header carries it.
    static std::int64_t localTimestamp();

private:
    MinaClient();
    void initialize();
    void installEvents();
    void initMinaClient();
    void OnRegister();
    void OnRemove();

    int send(int requestEvent, const std::uint8_t* data, std::size_t n, bool bZip);
    int WriteMessage(std::int16_t requestEvent, const std::uint8_t* data, std::size_t n, bool bZip);
    void OnReceive(ServerFrameStream& frames, const std::uint8_t* bytes, std::size_t length);
    void OnReceivedMessage(const std::uint8_t* payload, std::size_t length, bool bCompress,
                           std::int16_t eventType, std::int32_t netCall);
    void ConnectStatus(bool success);
    void recordSend(std::int32_t callId);
    void checkAnswerTime(std::int16_t eventType, std::int32_t netCall);

    void linkConnected(const std::error_code& ec) override;
    void linkReadFailed(bool orderly, const std::string& reason) override;
    void linkWriteFailed(const std::error_code& ec) override;

    // Messages of the read being parsed, queued together when it is done.
    // Touched only while the link hands a read on.
    ReceivedMessages receivedMessages_;

    std::atomic<int> callID_{1};
    std::atomic<bool> hasDisConect_{false};

    std::mutex logMutex_;
    std::optional<std::map<std::int32_t, std::int64_t>> logDic_;

    // Last: its I/O thread stops before the members above go.
    FramedLink<ServerFrame> link_;
};

}  // namespace Mina
