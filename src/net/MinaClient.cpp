/*
 * Runs the single client connection: requests are framed and written to the link, and bytes read
 * from it are cut into messages, inflated where marked, and pushed to NetInbox along with
 * connection statuses. Requests can also arrive as the "SendClientCall" in-event, which a drain of
 * the in queue turns into a send. ConnectServer() resets the per-connection state before it
 * connects, and connecting, disconnecting and resetting share the link's lifecycle lock.
 */
#include "net/MinaClient.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/Gzip.h"
#include "net/NetInbox.h"

namespace Mina {

namespace {

std::mutex& appMutex() {
    static std::mutex m;
    return m;
}

// A strong reference: the client lives at least until destroy() empties this slot. Guarded by
// appMutex().
std::shared_ptr<MinaClient>& appSlot() {
    static std::shared_ptr<MinaClient> app;
    return app;
}

std::int64_t utcMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Throws std::logic_error while another client holds the slot. appMutex() stays locked through
// initialize(), so nothing called from there may use app() or create().
std::shared_ptr<MinaClient> MinaClient::create() {
    std::lock_guard guard(appMutex());
    if (appSlot()) throw std::logic_error("Only one instance of MinaClient!");
    std::shared_ptr<MinaClient> client(new MinaClient());
    appSlot() = client;
    client->initialize();
    return client;
}

std::shared_ptr<MinaClient> MinaClient::app() {
    std::lock_guard guard(appMutex());
    return appSlot();
}

MinaClient::MinaClient()
    : link_(
          *this, [this] { return receivedMessages_.readBuffer(kReceiveBufferSize); },
          [this](ServerFrameStream& frames, const std::uint8_t* bytes, std::size_t n) {
              OnReceive(frames, bytes, n);
          }) {}

MinaClient::~MinaClient() = default;

void MinaClient::initialize() {
    if (printLog) logDic_.emplace();
    engine::log::info("clientapp::start()");
    installEvents();
    initMinaClient();
}

void MinaClient::installEvents() {
    Event::registerIn("SendClientCall", *this, "SendClientCall",
                      method<MinaClient>([](MinaClient& self, const EventArgs& args) {
                          self.SendClientCall(static_cast<int>(args.integer(0)), args.bytes(1));
                      }));
}

void MinaClient::initMinaClient() {
    OnRegister();
}

void MinaClient::OnRegister() {
    link_.clearPending();
}

// Milliseconds of local wall-clock time, not UTC: at UTC+8 tm_gmtoff is 28,800 seconds, so
// 28,800,000 is added.
std::int64_t MinaClient::localTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return utcMillis() + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

bool MinaClient::NetIsConnect() const {
    return link_.connected();
}

std::size_t MinaClient::pendingBytes() const {
    return link_.pendingBytes();
}

// ---- connect ----

void MinaClient::ConnectServer(const std::string& host, int port) {
    // reset() and OnDisconnected() take this lock as well, and reset() is called below while it is
    // held, so it has to be re-entrant.
    std::lock_guard life(link_.lifecycle());
    Close();
    link_.clearPending();
    hasDisConect_ = false;
    callID_ = 1;
    {
        // Call ids start again at 1, so send times kept from the old connection would be matched
        // with answers to new calls.
        std::lock_guard guard(logMutex_);
        if (logDic_) logDic_->clear();
    }
    try {
        link_.connect(host, port);
    } catch (const std::exception& e) {
        reset();
        ConnectStatus(false);
        engine::log::warning(std::string("log:ConnectServer") + e.what());
    }
}

void MinaClient::linkConnected(const std::error_code& ec) {
    if (!ec) return ConnectStatus(true);
    engine::log::warning(fmt::format("连接服务器失败! err: {0}", ec.message()));
    ConnectStatus(false);
}

// Only the first failure after a ConnectServer() is passed on; a broken connection may be noticed
// by both a read and a write. Successes are not filtered.
void MinaClient::ConnectStatus(bool success) {
    if (!success && hasDisConect_.exchange(true)) return;
    NetInbox::instance().pushStatus(success);
}

// ---- send ----

int MinaClient::send(int requestEvent, const std::uint8_t* data, std::size_t n, bool bZip) {
    if (!NetIsConnect()) return -1;
    return WriteMessage(static_cast<std::int16_t>(requestEvent), data, n, bZip);
}

int MinaClient::SendClientCall(int requestEvent, const Bytes& protobuf) {
    return send(requestEvent, protobuf.data(), protobuf.size(), false);
}

int MinaClient::SendClientCallWithZip(int requestEvent, const Bytes* protobuf) {
    if (!NetIsConnect() || !protobuf) return -1;
    Bytes packed;
    try {
        packed = Gzip::compress(protobuf->data(), protobuf->size());
    } catch (const std::exception& e) {
        engine::log::error(std::string("log:SendClientCallWithZip") + e.what());
        return -1;
    }
    return WriteMessage(static_cast<std::int16_t>(requestEvent), packed.data(), packed.size(),
                        true);
}

int MinaClient::SendClienCallByString(int requestEvent, std::string_view protobuf) {
    return send(requestEvent, reinterpret_cast<const std::uint8_t*>(protobuf.data()),
                protobuf.size(), false);
}

int MinaClient::SendClientParamCall(int requestEvent, std::string_view protobuf) {
    return SendClienCallByString(requestEvent, protobuf);
}

// Head fields are big-endian: payload length at 0, a zero byte at 4, the zip flag at 5, event at
// 6, call id at 8, local time at 12. Five plain bytes for event 300 start 00 00 00 05 00 00 01 2C.
// Event -1 gets call id 0, uses up no id and is not timed.
int MinaClient::WriteMessage(std::int16_t requestEvent, const std::uint8_t* data, std::size_t n,
                             bool bZip) {
    Bytes frame(kRequestHeadSize + n);
    std::uint8_t* p = frame.data();
    writeBE32(p, static_cast<std::uint32_t>(n));
    p[4] = 0;
    p[5] = bZip ? 1 : 0;
    writeBE16(p + 6, static_cast<std::uint16_t>(requestEvent));
    std::int32_t callId = requestEvent == -1 ? 0 : callID_++;
    writeBE32(p + 8, static_cast<std::uint32_t>(callId));
    writeBE64(p + 12, static_cast<std::uint64_t>(localTimestamp()));
    // An empty payload may come with a null pointer, which memcpy must not be given.
    if (n) std::memcpy(p + kRequestHeadSize, data, n);

    if (!link_.write(std::move(frame))) ConnectStatus(false);
    if (requestEvent != -1) recordSend(callId);
    return callId;
}

void MinaClient::linkWriteFailed(const std::error_code& ec) {
    engine::log::warning("log:OnWrite--->>>" + ec.message());
    Close();
    ConnectStatus(false);
}

// ---- receive ----

void MinaClient::linkReadFailed(bool, const std::string& reason) {
    OnDisconnected(reason);
}

void MinaClient::OnReceive(ServerFrameStream& frames, const std::uint8_t* bytes,
                           std::size_t length) {
    receivedMessages_.cutRead(
        frames, bytes, length,
        [this](const std::uint8_t* header, const std::uint8_t* payload, std::size_t size) {
            OnReceivedMessage(payload, size, ServerFrame::compressed(header),
                              ServerFrame::eventType(header), ServerFrame::callId(header));
        });
    if (receivedMessages_.empty()) return;
    std::span<const MessageArgs> messages;
    // The messages hold plain pointers to their payloads, so the block that owns the bytes travels
    // with them to the inbox.
    std::shared_ptr<const void> block = receivedMessages_.take(messages);
    if (logDic_)
        for (const MessageArgs& m : messages)
            checkAnswerTime(static_cast<std::int16_t>(m.eventType), m.netCall);
    NetInbox::instance().pushMessages(messages, std::move(block));
}

// A compressed payload may inflate to at most kMaxPayload bytes. Corrupt or larger data throws,
// and the exception passes through OnReceive() to its caller.
void MinaClient::OnReceivedMessage(const std::uint8_t* payload, std::size_t length, bool bCompress,
                                   std::int16_t eventType, std::int32_t netCall) {
    if (!bCompress) return receivedMessages_.add(eventType, netCall, payload, length);
    Bytes inflated = Gzip::decompress(payload, length, ServerFrame::kMaxPayload);
    receivedMessages_.add(eventType, netCall, inflated.data(), inflated.size());
}

void MinaClient::recordSend(std::int32_t callId) {
    std::lock_guard guard(logMutex_);
    if (logDic_) (*logDic_)[callId] = utcMillis();
}

// Logs answers that took more than 1000 ms: sent at 5,000 and answered at 6,200 gives 1,200 and is
// logged, exactly 1,000 is not. The entry is erased, so a second message with the same id is not
// timed.
void MinaClient::checkAnswerTime(std::int16_t eventType, std::int32_t netCall) {
    std::lock_guard guard(logMutex_);
    if (!logDic_ || netCall < 0) return;
    auto it = logDic_->find(netCall);
    if (it == logDic_->end()) return;
    std::int64_t elapsed = utcMillis() - it->second;
    if (elapsed > 1000) engine::log::error(fmt::format("事件{0}耗时{1}毫秒", eventType, elapsed));
    logDic_->erase(it);
}

// ---- lifecycle ----

void MinaClient::OnDisconnected(const std::string& msg) {
    // Held until the status is pushed, so a ConnectServer() on another thread cannot clear the
    // failure flag in between and have this failure counted against its new connection.
    std::lock_guard life(link_.lifecycle());
    engine::log::error("log:OnDisconnected:" + msg);
    reset();
    ConnectStatus(false);
}

void MinaClient::reset() {
    std::lock_guard life(link_.lifecycle());
    Event::clearFiredEvents();
    NetInbox::instance().dropServerEvents();
    Close();
}

void MinaClient::Close() {
    link_.close();
}

// Unlike reset() alone, this also forgets what the link still has pending; ConnectServer() does
// that for itself.
void MinaClient::OnRemove() {
    reset();
    link_.clearPending();
}

void MinaClient::destroy() {
    engine::log::warning("MinaClient::destroy()");
    OnRemove();
    // Other owners may keep the object alive after this call, so its listener is removed here and
    // not left to the destructor.
    Event::deregisterIn(*this);
    std::shared_ptr<MinaClient> self;
    {
        std::lock_guard guard(appMutex());
        // The slot is emptied only if it holds this client. `self` is declared outside the block,
        // so a final release runs the destructor after appMutex() is unlocked.
        if (appSlot().get() == this) self.swap(appSlot());
    }
    // `self` may be the last owner; nothing of this object is used after it goes.
}

}  // namespace Mina
