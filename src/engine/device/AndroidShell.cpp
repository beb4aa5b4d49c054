#include "engine/device/AndroidShell.h"

namespace engine::device {
namespace {

template <class Map>
auto read(const Map& fields, std::string_view name, const char* kind) {
    auto it = fields.find(name);
    if (it == fields.end()) {
        throw MissingMemberError("the Android shell has no static " + std::string(kind) +
                                 " field '" + std::string(name) + "'");
    }
    return it->second;
}

}  // namespace

AndroidShell& AndroidShell::instance() {
    static AndroidShell shell;
    return shell;
}

void AndroidShell::emulate(int channelCode) {
    clear();
    setStaticField(kChannelField, channelCode);
    setStaticField(kAccountChannelField, std::string("pelloro"));
    setStaticField(kMoneyChannelField, std::string("default"));
}

void AndroidShell::clear() {
    std::lock_guard lock(mutex_);
    ints_.clear();
    strings_.clear();
}

void AndroidShell::setStaticField(const std::string& name, int value) {
    std::lock_guard lock(mutex_);
    ints_[name] = value;
}

void AndroidShell::setStaticField(const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    strings_[name] = std::move(value);
}

int AndroidShell::staticIntField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return read(ints_, name, "int");
}

std::string AndroidShell::staticStringField(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return read(strings_, name, "string");
}

}  // namespace engine::device
