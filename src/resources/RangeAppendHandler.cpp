/*
 * Writes the body of a resumed download to a file the caller holds open. Bytes arrive through
 * receive, which lets accept judge the status and range once, checks the announced size and then
 * writes. start_ marks where this answer's bytes begin in the file and length_ where they end so
 * far, so a refused answer can be cut off again. A set error_ stops everything after it. The
 * descriptor has to stand at the file's end when the handler is made, since writing goes on from
 * its current position.
 */
#include "resources/RangeAppendHandler.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "engine/web/WebRequest.h"

namespace city {
namespace {

// The text has to be a number from end to end: "12x" stops early and fails, a sign or a space is
// not taken, and a value beyond 64 bits is reported as an error. A total of "*" fails as well.
bool parseNumber(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

RangeAppendHandler::RangeAppendHandler(int fd, std::uint64_t length, std::uint64_t total,
                                       const engine::WebRequest& request)
    : fd_(fd), start_(length), length_(length), total_(total), request_(request) {}

// The last byte may equal the total: the request's upper bound is the total
// itself, and some servers echo it back instead of clamping it.
bool RangeAppendHandler::parseContentRange(const std::string& value, std::uint64_t& first,
                                           std::uint64_t& last, std::uint64_t& total) {
    std::string_view text = value;
    constexpr std::string_view kUnit = "bytes ";
    if (text.substr(0, kUnit.size()) != kUnit) return false;
    text.remove_prefix(kUnit.size());
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    // A slash in front of the dash would make the length between them wrap around.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
        return false;
    // "bytes 100-199/200" gives 100, 199 and 200. The results are filled from left to right, so
    // after a false return some of them may already be changed.
    return parseNumber(text.substr(0, dash), first) &&
           parseNumber(text.substr(dash + 1, slash - dash - 1), last) &&
           parseNumber(text.substr(slash + 1), total) && first <= last && last <= total;
}

bool RangeAppendHandler::accept() {
    // Judged once; later calls go by the error alone, so a failed write also stops the pieces that
    // follow it.
    if (checked_) return error_.empty();
    checked_ = true;
    const long code = request_.responseCode();
    // Truncating does not move the file position, so both steps are needed: writing on from the
    // old offset would leave a gap of zero bytes at the front.
    if (code == 200) {
        // The whole file from its first byte: the part on disk is replaced.
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            refuse(std::string("cannot restart the file: ") + std::strerror(errno));
            return false;
        }
        // With the start at zero, a later refusal empties the file instead of cutting it back to
        // the replaced part's length.
        start_ = length_ = 0;
        restarted_ = true;
        return true;
    }
    std::uint64_t first = 0, last = 0, total = 0;
    const std::string range = request_.responseHeader("Content-Range");
    if (code != 206 || !parseContentRange(range, first, last, total)) {
        refuse("answer " + std::to_string(code) + " (" + range + ") is not the range asked for");
        return false;
    }
    // With 100 of 200 bytes on disk, the answer has to start at 100 and name 200 as its total.
    // "bytes 0-199/200" is refused, because appending it would repeat the first 100 bytes.
    if (first != length_ || total != total_) {
        refuse("answer range " + range + " does not continue the " + std::to_string(length_) +
               " of " + std::to_string(total_) + " bytes on disk");
        return false;
    }
    return true;
}

void RangeAppendHandler::refuse(std::string error) {
    // The first error is kept, as it names the cause.
    if (!error_.empty()) return;
    error_ = std::move(error);
    // Nothing of an answer that cannot be trusted stays in the file.
    if (length_ != start_ && ::ftruncate(fd_, static_cast<off_t>(start_)) == 0) {
        ::lseek(fd_, static_cast<off_t>(start_), SEEK_SET);
        // Reset only when the cut succeeded, so that length() goes on matching the file.
        length_ = start_;
    }
}

void RangeAppendHandler::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // The system may take fewer bytes than offered or be interrupted by a signal; the loop
        // moves on by what was taken and repeats an interrupted call.
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // What was written stays: it is the file's next bytes.
            error_ = std::string("cannot write: ") + std::strerror(errno);
            return;
        }
        length_ += static_cast<std::uint64_t>(written);
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
}

void RangeAppendHandler::receive(std::span<const uint8_t> bytes) {
    // After detach the descriptor is -1 and bytes are dropped without an error.
    if (bytes.empty() || fd_ < 0 || !accept()) return;
    // accept has made sure that length_ does not exceed total_, so the subtraction cannot wrap. At
    // 150 of 200 bytes, a piece of 60 is refused whole.
    if (bytes.size() > total_ - length_) {
        refuse("the answer holds more than the " + std::to_string(total_) + " bytes announced");
        return;
    }
    write(bytes);
}

std::string RangeAppendHandler::finish(const engine::WebRequest&) {
    // An answer without a body never reaches receive, so its status is judged here. One that
    // merely ends early leaves the error empty; length() shows how far it came.
    if (!checked_) accept();
    return error_;
}

}  // namespace city
