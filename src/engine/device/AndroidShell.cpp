/*
 * Imitates an Android shell in memory: values stored beforehand answer the runtime's questions,
 * and calls made into it are kept for reading back. One shared instance holds everything, with int
 * and string values in separate maps. Setters, getters and record each take the mutex for
 * themselves; it is not recursive, so a method must not hold it while calling another of these.
 */
#include "engine/device/AndroidShell.h"

namespace engine::device {
namespace {

// Returns a copy, made while the caller still holds the lock, so later changes to the map cannot
// reach it.
template <class Map>
auto read(const Map& members, std::string_view name, const char* what) {
    auto it = members.find(name);
    if (it == members.end()) {
        throw MissingMemberError("the Android shell has no " + std::string(what) + " '" +
                                 std::string(name) + "'");
    }
    return it->second;
}

}  // namespace

AndroidShell& AndroidShell::instance() {
    static AndroidShell shell;
    return shell;
}

void AndroidShell::emulate(int channelCode) {
    // Starts from nothing, so values, calls and the release count of an earlier setup do not carry
    // over.
    clear();
    setStaticField(kChannelField, channelCode);
    setStaticField(kAccountChannelField, std::string("pelloro"));
    setStaticField(kMoneyChannelField, std::string("default"));
    setMethodResult(kDeviceIdMethod, std::string("emulated-android-device"));
    setMethodResult(kNotchHeightMethod, 0);
}

void AndroidShell::clear() {
    std::lock_guard lock(mutex_);
    ints_.clear();
    strings_.clear();
    intResults_.clear();
    stringResults_.clear();
    calls_.clear();
    releases_ = 0;
}

void AndroidShell::setStaticField(const std::string& name, int value) {
    std::lock_guard lock(mutex_);
    // A name may live in both field maps; staticIntField looks only in this one.
    ints_[name] = value;
}

void AndroidShell::setStaticField(const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    strings_[name] = std::move(value);
}

int AndroidShell::staticIntField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return read(ints_, name, "static int field");
}

std::string AndroidShell::staticStringField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return read(strings_, name, "static string field");
}

void AndroidShell::setMethodResult(const std::string& name, int value) {
    std::lock_guard lock(mutex_);
    intResults_[name] = value;
}

void AndroidShell::setMethodResult(const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    stringResults_[name] = std::move(value);
}

std::vector<ShellCall> AndroidShell::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int AndroidShell::releaseCount() const {
    std::lock_guard lock(mutex_);
    return releases_;
}

std::optional<ShellChannels> AndroidShell::channels() {
    // Braces evaluate left to right, so with several fields missing the channel field is the one
    // reported. The result is never empty: a missing field throws instead.
    return ShellChannels{staticIntField(kChannelField), staticStringField(kAccountChannelField),
                         staticStringField(kMoneyChannelField)};
}

void AndroidShell::doGameEvent(const std::string& text) {
    record(kGameEventMethod, text);
}

std::string AndroidShell::deviceId() {
    // Comes before the lock, since record locks too; a call without a set answer is thus recorded
    // and then throws.
    record(kDeviceIdMethod, {});
    std::lock_guard lock(mutex_);
    return read(stringResults_, kDeviceIdMethod, "string method");
}

int AndroidShell::notchScreenHeight() {
    record(kNotchHeightMethod, {});
    std::lock_guard lock(mutex_);
    return read(intResults_, kNotchHeightMethod, "int method");
}

void AndroidShell::doRestart(int delay) {
    // Nothing restarts; the call and its delay are only noted down.
    record(kRestartMethod, std::to_string(delay));
}

void AndroidShell::release() {
    std::lock_guard lock(mutex_);
    ++releases_;
}

void AndroidShell::record(std::string member, std::string argument) {
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(member), std::move(argument)});
}

}  // namespace engine::device
