/*
 * Decodes protobuf bytes into a flat list of entries sorted by field index, which lookups then
 * binary-search. walkMessage hands the values back to this object through scalar and bytes, and a
 * sub-message is decoded recursively before its entry joins the parent's list. Entries for strings
 * and messages hold offsets into data_ rather than copies, so those bytes must stay in place as
 * long as the message is read.
 */
#include "luamods/protobuf_c/ReadMessage.h"

#include <algorithm>

#include "luamods/protobuf_c/MessageWalker.h"

namespace city::luamods::pbc {

namespace {
constexpr int kMaxDepth = 100;
}

ReadMessage::ReadMessage(const MessageType& type, std::string_view data)
    : Handle(HandleKind::ReadMessage), type_(type), data_(data) {}

std::unique_ptr<ReadMessage> ReadMessage::parse(const MessageType& type, std::string_view bytes,
                                                std::string& error) {
    auto message = std::make_unique<ReadMessage>(type, std::string_view());
    // The string is filled inside the heap object and viewed only afterwards, so data_ points at
    // its final storage. Moving a short string after taking the view could leave the view
    // dangling.
    message->owned_.assign(bytes);
    message->data_ = message->owned_;
    if (!message->decode(error, 0)) return nullptr;
    return message;
}

std::unique_ptr<ReadMessage> ReadMessage::view(const MessageType& type, std::string_view bytes,
                                               std::string& error) {
    auto message = std::make_unique<ReadMessage>(type, bytes);
    if (!message->decode(error, 0)) return nullptr;
    return message;
}

bool ReadMessage::decode(std::string& error, int depth) {
    depth_ = depth;
    error_ = &error;
    WireReader reader(data_);
    bool ok = walkMessage(type_, reader, *this, error);
    // The pointer refers to the caller's string, so it is kept only for the duration of the walk.
    error_ = nullptr;
    if (!ok) return false;
    // Stability keeps wire order among values of one field. Repeated values stay in sequence, and
    // the last entry of a single field is the one that arrived last; indices 2, 0, 2 become 0, 2,
    // 2.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.field < b.field; });
    return true;
}

bool ReadMessage::scalar(const Field& field, uint64_t bits) {
    entries_.push_back({field.index, 0, bits, 0});
    return true;
}

bool ReadMessage::bytes(const Field& field, const uint8_t* data, size_t size) {
    // data must point into data_, since the offset is its distance from the start of that view.
    auto offset = static_cast<uint64_t>(reinterpret_cast<const char*>(data) - data_.data());
    if (!field.isMessage()) {
        entries_.push_back({field.index, static_cast<uint32_t>(size), offset, 0});
        return true;
    }
    // The root has depth 0, so a message at depth 100 is still accepted but a sub-message inside
    // it is refused.
    if (depth_ >= kMaxDepth) {
        *error_ = "message nested too deep in " + type_.name();
        return false;
    }
    auto child = std::make_unique<ReadMessage>(*field.message, data_.substr(offset, size));
    if (!child->decode(*error_, depth_ + 1)) return false;
    // children_.size() is read before the push below, so it is the index the child is about to
    // get.
    entries_.push_back({field.index, static_cast<uint32_t>(size), offset,
                        static_cast<uint32_t>(children_.size())});
    children_.push_back(std::move(child));
    return true;
}

std::pair<const ReadMessage::Entry*, const ReadMessage::Entry*> ReadMessage::range(
    const Field& field) const {
    auto [lo, hi] =
        std::equal_range(entries_.begin(), entries_.end(), Entry{field.index, 0, 0, 0},
                         [](const Entry& a, const Entry& b) { return a.field < b.field; });
    return {entries_.data() + (lo - entries_.begin()), entries_.data() + (hi - entries_.begin())};
}

size_t ReadMessage::size(const Field& field) const {
    auto [lo, hi] = range(field);
    size_t n = static_cast<size_t>(hi - lo);
    return field.repeated() ? n : std::min<size_t>(n, 1);
}

const ReadMessage::Entry* ReadMessage::entry(const Field& field, size_t i) const {
    auto [lo, hi] = range(field);
    if (lo == hi) return nullptr;
    // The last value on the wire wins for a single field, and i is ignored.
    if (!field.repeated()) return hi - 1;
    return i < static_cast<size_t>(hi - lo) ? lo + i : nullptr;
}

ReadMessage* ReadMessage::child(const Field& field, size_t i) {
    if (!field.message) return nullptr;
    if (const Entry* e = entry(field, i)) return children_[e->child].get();
    auto& slot = defaults_[field.index];
    if (!slot) slot = std::make_unique<ReadMessage>(*field.message, std::string_view());
    return slot.get();
}

}  // namespace city::luamods::pbc
