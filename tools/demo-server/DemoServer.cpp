/*
 * Serves both ports from one asio io_context, run by a single thread. Each accepted socket gets a
 * Session, which reads bytes, cuts them into messages, records them with the server and then
 * either answers or plays its script. Replies, pushes and stream batches all go through the
 * session's one write queue. The records and connection counts are shared with other threads under
 * a mutex, and a condition variable wakes those waiting for them.
 */
#include "DemoServer.h"

#include <deque>
#include <iostream>

#include "DemoProtocol.h"

namespace city::demo {

using asio::ip::tcp;

// One connection. Pending asio handlers hold shared pointers to it, so it lives as long as a read,
// write or timer wait is outstanding. Its fields need no lock because the handlers run on the one
// serving thread.
class DemoServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(DemoServer& server, tcp::socket socket, bool shortFraming, int index,
            const ConnectionScript* script)
        : server_(server),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          shortFraming_(shortFraming),
          index_(index),
          script_(script) {
        if (script_) pieces_ = script_->pieces();
        std::error_code ec;
        // The peer may already be gone, so the lookup reports through an error code instead of
        // throwing, and the name falls back to "?".
        const tcp::endpoint peer = socket_.remote_endpoint(ec);
        peer_ =
            ec ? std::string("?") : peer.address().to_string() + ":" + std::to_string(peer.port());
        server_.tell(name() + " from " + peer_ + " opened");
    }
    ~Session() { server_.tell(name() + " from " + peer_ + " closed"); }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object.
    void begin() {
        socket_.set_option(tcp::no_delay(true));
        if (script_ && !script_->gate)
            while (next_ < pieces_.size())
                send(pieces_[next_++]);
        // Without pieces no write will ever complete, so the script's ending has to be triggered
        // here.
        if (script_ && pieces_.empty()) afterWrites();
        read();
    }

private:
    std::string name() const {
        return std::string(shortFraming_ ? "second-transport connection " : "connection ") +
               std::to_string(index_ + 1);
    }

    void read() {
        socket_.async_read_some(
            asio::buffer(chunk_), [self = shared_from_this()](std::error_code ec, std::size_t n) {
                if (ec) return self->shutdown();
                // A read can end in the middle of a message, so bytes gather in inbound_ until the
                // take functions find whole ones. Nothing else in this class removes them.
                self->inbound_.insert(self->inbound_.end(), self->chunk_, self->chunk_ + n);
                self->handleInbound();
                // If handling the bytes closed the socket, this read ends with an error and the
                // session winds down.
                self->read();
            });
    }

    void handleInbound() {
        try {
            if (shortFraming_) {
                for (Bytes& payload : takeShortFrames(inbound_))
                    onShortFrame(std::move(payload));
            } else {
                for (Request& request : takeRequests(inbound_))
                    onRequest(std::move(request));
            }
        } catch (const std::exception&) {
            // Malformed framing or a failure while answering ends this connection only; the server
            // goes on.
            shutdown();
        }
    }

    void onRequest(Request request) {
        ++seen_;
        server_.record(request);
        // A scripted connection never answers by protocol; a message only counts towards releasing
        // the next piece.
        if (script_) return advanceScript();
        std::optional<DemoProtocol::StreamOrder> order;
        for (const ReplyFrame& frame : DemoProtocol::answer(request, index_, order))
            send(encodeReply(frame));
        if (request.eventType == DemoProtocol::kLogin) startPushes();
        if (order) startStream(*order, request.callId);
    }

    void onShortFrame(Bytes payload) {
        ++seen_;
        server_.recordShort(payload);
        if (script_) return advanceScript();
        send(encodeShortFrame(payload));
    }

    // Piece number i, counted from 0, waits for message i + 1: after two messages, pieces 0 and 1
    // are out. When the script has no gate, begin() has already sent everything and this does
    // nothing.
    void advanceScript() {
        while (next_ < pieces_.size() && seen_ > next_)
            send(pieces_[next_++]);
    }

    void startPushes() {
        // The flag keeps a second login from starting a second chain of timers.
        if (server_.options_.pushMillis <= 0 || pushing_) return;
        pushing_ = true;
        schedulePush();
    }

    void schedulePush() {
        timer_.expires_after(std::chrono::milliseconds(server_.options_.pushMillis));
        timer_.async_wait([self = shared_from_this()](std::error_code ec) {
            // The timer may have expired just before the socket closed, when cancelling comes too
            // late, so the socket is checked as well.
            if (ec || !self->socket_.is_open()) return;
            self->send(encodeReply(DemoProtocol::push(++self->pushes_)));
            self->schedulePush();
        });
    }

    // Stream frames are written in batches as the socket drains.
    void startStream(DemoProtocol::StreamOrder order, int callId) {
        ReplyFrame frame;
        frame.eventType = DemoProtocol::kStreamData;
        frame.callId = callId;
        frame.payload = DemoProtocol::streamPayload(order.size);
        Bytes one = encodeReply(frame);
        // Fills about 256 KiB with copies of the frame: one of 1,024 encoded bytes gives 256
        // copies, and one larger than the batch still gives a single copy.
        std::size_t perBatch = std::max<std::size_t>(1, (256u << 10) / one.size());
        streamBatch_.clear();
        for (std::size_t i = 0; i < perBatch; ++i)
            streamBatch_.insert(streamBatch_.end(), one.begin(), one.end());
        streamFrame_ = one.size();
        streamLeft_ = order.count;
        // If a reply is still being written, its completion handler starts the stream instead.
        if (writes_.empty()) pumpStream();
    }

    // Sends whole frames only. With 256 frames to a batch, an order of 600 goes out as 256, 256
    // and 88, each batch queued once the one before is written, so memory stays bounded whatever
    // the count.
    void pumpStream() {
        if (streamLeft_ == 0) return;
        std::size_t frames =
            std::min<std::uint64_t>(streamLeft_, streamBatch_.size() / streamFrame_);
        streamLeft_ -= frames;
        send(Bytes(streamBatch_.begin(),
                   streamBatch_.begin() + std::ptrdiff_t(frames * streamFrame_)));
    }

    // Only the first entry starts a write; later ones wait for its completion, since overlapping
    // async_write calls could mix their bytes. The deque keeps the front buffer in place while
    // others are appended.
    void send(Bytes bytes) {
        writes_.push_back(std::move(bytes));
        if (writes_.size() == 1) writeFront();
    }

    void writeFront() {
        asio::async_write(socket_, asio::buffer(writes_.front()),
                          [self = shared_from_this()](std::error_code ec, std::size_t) {
                              if (ec) return self->shutdown();
                              self->writes_.pop_front();
                              if (!self->writes_.empty()) return self->writeFront();
                              // The queue is empty here, so the next batch may go in; if none was
                              // due, the script may end.
                              self->pumpStream();
                              if (self->writes_.empty()) self->afterWrites();
                          });
    }

    // Ends a scripted connection once, after its last piece has been written.
    void afterWrites() {
        if (!script_ || next_ < pieces_.size() || ended_) return;
        ended_ = true;
        std::error_code ignored;
        if (script_->end == ConnectionScript::End::Keep) return;
        // Lingering for zero seconds makes close() send a reset instead of an orderly end.
        if (script_->end == ConnectionScript::End::Reset)
            socket_.set_option(asio::socket_base::linger(true, 0), ignored);
        else
            socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        timer_.cancel();
    }

    // Can run more than once, for instance from a failed read and a failed write, so errors from
    // closing again are ignored.
    void shutdown() {
        std::error_code ignored;
        timer_.cancel();
        socket_.close(ignored);
    }

    DemoServer& server_;
    tcp::socket socket_;
    std::string peer_;
    asio::steady_timer timer_;
    bool shortFraming_;
    int index_;
    const ConnectionScript* script_;
    std::vector<Bytes> pieces_;
    // Index of the next script piece to send; seen_ counts the messages received.
    std::size_t next_ = 0;
    std::size_t seen_ = 0;
    bool ended_ = false;
    bool pushing_ = false;
    int pushes_ = 0;
    std::uint8_t chunk_[64 * 1024];
    Bytes inbound_;
    std::deque<Bytes> writes_;
    Bytes streamBatch_;
    std::size_t streamFrame_ = 1;
    std::uint64_t streamLeft_ = 0;
};

namespace {

tcp::acceptor listen(asio::io_context& io, const std::string& host, int port) {
    tcp::endpoint endpoint(asio::ip::make_address(host), static_cast<unsigned short>(port));
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol());
    // Must be set before bind to have effect; it lets a restarted server take a port whose old
    // connections are still timing out.
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor;
}

}  // namespace

// The acceptor is built from options_, as the parameter has been moved from by then. This relies
// on options_ and io_ being declared before acceptor_. Clients can connect from here on but are
// served only once start() or run() is called.
DemoServer::DemoServer(Options options)
    : options_(std::move(options)), acceptor_(listen(io_, options_.host, options_.port)) {
    // Asked of the socket, because port 0 lets the system choose.
    port_ = acceptor_.local_endpoint().port();
    if (options_.shortPort >= 0) {
        shortAcceptor_.emplace(listen(io_, options_.host, options_.shortPort));
        shortPort_ = shortAcceptor_->local_endpoint().port();
    }
    accept(acceptor_, false);
    if (shortAcceptor_) accept(*shortAcceptor_, true);
}

DemoServer::~DemoServer() {
    stop();
}

void DemoServer::start() {
    thread_ = std::thread([this] { io_.run(); });
}

void DemoServer::run() {
    io_.run();
}

// Call it from a thread other than the one start() made, since a thread cannot join itself. A
// second call, or one after run(), finds nothing to join.
void DemoServer::stop() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
}

void DemoServer::stopOnSignals() {
    signals_.emplace(io_, SIGINT, SIGTERM);
    signals_->async_wait([this](std::error_code, int) { io_.stop(); });
}

void DemoServer::accept(tcp::acceptor& acceptor, bool shortFraming) {
    acceptor.async_accept([this, &acceptor, shortFraming](std::error_code ec, tcp::socket socket) {
        if (ec) return;
        int index;
        {
            std::lock_guard guard(mutex_);
            // Each port numbers its connections from 0, and that index picks the script; names in
            // events show it plus one.
            index = int(shortFraming ? shortConnections_++ : connections_++);
        }
        changed_.notify_all();
        const auto& script = shortFraming ? options_.shortScript : options_.script;
        const ConnectionScript* plan = script ? script->forConnection(std::size_t(index)) : nullptr;
        std::make_shared<Session>(*this, std::move(socket), shortFraming, index, plan)->begin();
        // One accept takes one connection, so the next has to be requested here.
        accept(acceptor, shortFraming);
    });
}

void DemoServer::tell(const std::string& event) const {
    if (options_.onEvent) options_.onEvent(event);
}

void DemoServer::record(Request request) {
    {
        std::lock_guard guard(mutex_);
        requests_.push_back(std::move(request));
    }
    changed_.notify_all();
}

void DemoServer::recordShort(Bytes payload) {
    {
        std::lock_guard guard(mutex_);
        shortRequests_.push_back(std::move(payload));
    }
    changed_.notify_all();
}

// Returns a copy, so the caller can read it while the serving thread goes on recording.
std::vector<Request> DemoServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

std::vector<Bytes> DemoServer::shortRequests() const {
    std::lock_guard guard(mutex_);
    return shortRequests_;
}

std::size_t DemoServer::connections() const {
    std::lock_guard guard(mutex_);
    return connections_ + shortConnections_;
}

// The predicate runs with the mutex held, so it reads the fields directly; calling a locking
// getter in it would deadlock. When the limit passes, the result is the predicate's last value.
template <class Pred>
bool DemoServer::waitFor(Pred pred, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, pred);
}

bool DemoServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const {
    return waitFor([&] { return requests_.size() >= count; }, limit);
}

bool DemoServer::waitForShortRequests(std::size_t count, std::chrono::milliseconds limit) const {
    return waitFor([&] { return shortRequests_.size() >= count; }, limit);
}

// Counts both ports together, and connections that have since closed.
bool DemoServer::waitForConnections(std::size_t count, std::chrono::milliseconds limit) const {
    return waitFor([&] { return connections_ + shortConnections_ >= count; }, limit);
}

}  // namespace city::demo
