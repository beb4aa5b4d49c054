/*
 * Carries calls between the game and the Android shell's SDK. Outgoing requests pass through
 * askShell, which turns a throwing shell call into an error line and a neutral answer, so callers
 * get an empty string or 0 instead of an exception. Results come back through OnGameSDKCallBack,
 * where only text that parses as JSON goes on to scripts. The channel settings are shared static
 * state, filled once in start().
 */
#include "platform/SDKManager.h"

#include <nlohmann/json.hpp>

#include "core/config/AppConst.h"
#include "engine/device/Device.h"
#include "engine/device/Shells.h"
#include "engine/scene/Input.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "script/ScriptCall.h"

namespace city {
namespace {

using engine::device::Shells;

// A member the shell lacks is an error at that call, answered with `fallback`.
template <class F, class T>
T askShell(const char* what, F&& ask, T fallback) {
    // T is the type of the fallback, so a caller fixes the result type by what it passes:
    // std::string() for the id, 0 for the height.
    try {
        return ask();
    } catch (const std::exception& e) {
        engine::log::error("{}: {}", what, e.what());
        return fallback;
    }
}

// Deeper documents are not SDK results; the bound keeps the parser's recursion short.
constexpr int kMaxJsonDepth = 64;

bool isJson(const std::string& text) {
    try {
        // Parsed only to see that it parses.
        [[maybe_unused]] const auto parsed = nlohmann::json::parse(
            text, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                // The throw leaves the parser through its callback and lands in the catch below,
                // so a document nested too deeply counts as not JSON.
                if (depth > kMaxJsonDepth) throw std::out_of_range("too deeply nested");
                return true;
            });
        return true;
    } catch (const std::exception& e) {
        engine::log::error("SDK result is not JSON: {}", e.what());
        return false;
    }
}

}  // namespace

std::string SDKManager::accountChannel = SDKManager::kDefaultAccountChannel;
std::string SDKManager::moneyChannel = SDKManager::kDefaultMoneyChannel;

int SDKManager::currentChannel() {
    return AppConst::channelCode();
}

void SDKManager::setCurrentChannel(int code) {
    AppConst::setChannelCode(code);
}

void SDKManager::start() {
    // Elsewhere the channel words keep their defaults and the channel code is left as it was.
    if (engine::device::Device::isAndroid()) readShell();
}

void SDKManager::update() {
    const engine::Input& input = engine::Runtime::current().input();
    // Both keys share one condition, so pressing them in the same frame still makes a single
    // script call.
    if (input.keyDown(engine::KeyCode::Backspace) || input.keyDown(engine::KeyCode::Escape))
        ScriptCall::CallMethod(kCallbackModule, "OnBackPressed");
}

void SDKManager::DoGameEvent(const std::string& eventStr) {
    askShell(
        "doGameEvent",
        [&] {
            Shells::current().doGameEvent(eventStr);
            // The value only gives askShell something to return; DoGameEvent drops it.
            return true;
        },
        false);
}

std::string SDKManager::GetDeveiceUUID() {
    return askShell(
        "GetDeveceUUID", [] { return Shells::current().deviceId(); }, std::string());
}

int SDKManager::GetDeveiceNotchScreenHeight() {
    return askShell(
        "GetNotchScreenHeight", [] { return Shells::current().notchScreenHeight(); }, 0);
}

void SDKManager::OnGameSDKCallBack(const std::string& callbackResult) {
    // Logged before the check, so a rejected text can still be read in the log.
    engine::log::warning(callbackResult);
    if (isJson(callbackResult))
        ScriptCall::CallMethod(kCallbackModule, "SDKCallback", callbackResult);
}

void SDKManager::readShell() {
    std::optional<engine::device::ShellChannels> read;
    try {
        read = Shells::current().channels();
    } catch (const std::exception& e) {
        engine::log::error(e.what());
    }
    // Still empty when the shell threw, and then none of the three channel settings is
    // overwritten.
    if (!read) return;
    // Set before the log line, which reads the code and the channel back through AppConst.
    setCurrentChannel(read->code);
    engine::log::info("Android shell channel code {}: channel {}", currentChannel(),
                      AppConst::Channel());
    accountChannel = read->account;
    moneyChannel = read->money;
}

}  // namespace city
