/*
 * Finds the offset at which descriptor bytes stop being readable, after libprotobuf has refused
 * them. It walks the wire format again, using the FileDescriptorSet's own descriptor to tell
 * nested messages from other fields. The innermost failing level sets the offset and the outer
 * ones pass it up unchanged.
 */
#include "luamods/pb/LoadErrorLocator.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <climits>

namespace city::luamods::pb {

namespace gp = google::protobuf;
using gp::internal::WireFormatLite;

namespace {

constexpr int kMaxDepth = 100;

bool walk(gp::io::CodedInputStream& in, const gp::Descriptor* message, int depth, int& failAt) {
    for (;;) {
        int tagAt = in.CurrentPosition();
        uint32_t tag = in.ReadTag();
        // ReadTag gives 0 both at the end of the message and for a bad tag; ConsumedEntireMessage
        // tells them apart.
        if (tag == 0) {
            if (in.ConsumedEntireMessage()) return true;
            failAt = tagAt;
            return false;
        }
        int valueAt = in.CurrentPosition();
        const gp::FieldDescriptor* field = message->FindFieldByNumber(static_cast<int>(tag >> 3));
        bool nested =
            field != nullptr && field->type() == gp::FieldDescriptor::TYPE_MESSAGE &&
            WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
        if (!nested) {
            // An end-group tag here has no open group, since SkipField consumes whole groups
            // itself.
            if (WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_END_GROUP ||
                !WireFormatLite::SkipField(&in, tag)) {
                failAt = valueAt;
                return false;
            }
            continue;
        }
        uint32_t length = 0;
        if (depth >= kMaxDepth || !in.ReadVarint32(&length) ||
            static_cast<int64_t>(length) > in.BytesUntilLimit()) {
            failAt = valueAt;
            return false;
        }
        auto limit = in.PushLimit(static_cast<int>(length));
        if (!walk(in, field->message_type(), depth + 1, failAt)) return false;
        in.PopLimit(limit);
    }
}

}  // namespace

size_t LoadErrorLocator::locate(const char* data, size_t size) {
    if (size > INT_MAX) return 0;
    gp::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(data), static_cast<int>(size));
    // Without a limit BytesUntilLimit would return -1 at the top level and every nested length
    // would look too long.
    in.PushLimit(static_cast<int>(size));
    // If the walk finds no fault of its own, the end of the input is reported.
    int failAt = static_cast<int>(size);
    walk(in, gp::FileDescriptorSet::descriptor(), 0, failAt);
    return static_cast<size_t>(failAt);
}

}  // namespace city::luamods::pb
