#include "net/clientMinaApp.h"

#include "engine/scene/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "script/ScriptCall.h"

namespace city {
namespace {

// A string already held by the interpreter, pushed without interning it again.
struct KeptString {
    const engine::lua::Reference& ref;
};

}  // namespace
}  // namespace city

template <>
struct engine::lua::Stack<city::KeptString> {
    static void push(lua_State* L, const city::KeptString& s) { s.ref.push(L); }
};

namespace city {

void clientMinaApp::awake() {
    sceneObject().scene().dontDestroyOnLoad(sceneObject());
    engine::log::info("clientapp::start()");
    Mina::Event::registerIn("onResourceInitFinish", *this, "onResourceInitFinish");
    Mina::Event::registerOut("onConnectStatus", *this, "onConnectStatus");
    Mina::Event::registerOut("onEventBackFromServer", *this, "onEventBackFromServer");
}

void clientMinaApp::start() {
    engine::log::info("clientapp::start()");
    Mina::MinaClient::create();
}

void clientMinaApp::fixedUpdate() {
    Mina::Event::processOutEvents();
}

void clientMinaApp::onDestroy() {
    engine::log::info("clientapp::OnDestroy(): begin");
    if (auto client = Mina::MinaClient::app()) client->destroy();
    engine::log::info("clientapp::OnDestroy(): end");
}

void clientMinaApp::onResourceInitFinish() {
    ScriptCall::CallMethod("MinaClientLua", "Init");
}

const engine::lua::GlobalPath* clientMinaApp::brocast() {
    if (!host_) host_ = engine::Ref<LuaManager>(dynamic_cast<LuaManager*>(luaManager()));
    engine::lua::State* state = host_ ? host_->lua() : nullptr;
    if (!state || !state->isOpen()) return nullptr;
    if (!brocast_.valid() || brocastState_ != state->raw()) {
        lua_State* L = state->raw();
        brocast_ = engine::lua::GlobalPath(L, "Event.Brocast");
        lua_pushliteral(L, "OnNetPacket");
        packetName_ = engine::lua::Reference(L, -1);
        lua_pop(L, 1);
        brocastState_ = L;
    }
    return &brocast_;
}

void clientMinaApp::onConnectStatus(bool bSuccess) {
    if (auto* call = brocast())
        call->invokeIfPresent(std::string_view("onConnectStatus"), bSuccess);
}

void clientMinaApp::onEventBackFromServer(std::int64_t eventid, std::int64_t netCall,
                                          Mina::ByteView result) {
    if (auto* call = brocast())
        call->invokeIfPresent(
            KeptString{packetName_}, static_cast<std::int32_t>(eventid),
            static_cast<std::int32_t>(netCall),
            std::string_view(reinterpret_cast<const char*>(result.data()), result.size()));
}

Mina::EventTarget::Method clientMinaApp::findEventMethod(std::string_view name) const {
    if (name == "onResourceInitFinish")
        return method<clientMinaApp>(
            [](clientMinaApp& self, const Mina::EventArgs&) { self.onResourceInitFinish(); });
    if (name == "onConnectStatus")
        return method<clientMinaApp>([](clientMinaApp& self, const Mina::EventArgs& args) {
            self.onConnectStatus(args.boolean(0));
        });
    if (name == "onEventBackFromServer")
        return method<clientMinaApp>([](clientMinaApp& self, const Mina::EventArgs& args) {
            self.onEventBackFromServer(args.integer(0), args.integer(1), args.byteView(2));
        });
    return {};
}

std::string clientMinaApp::eventTargetText() const {
    return sceneObject().name() + " (clientMinaApp)";
}

}  // namespace city
