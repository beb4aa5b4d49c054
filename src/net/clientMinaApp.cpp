/*
 * Keeps its scene object alive across scene loads, creates the network client and ties both to the
 * scripts. Server events are drained on each fixed step, while script initialisation waits for the
 * onResourceInitFinish event and not for the client.
 */
#include "net/clientMinaApp.h"

#include "engine/scene/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
#include "script/ScriptCall.h"

namespace city {

void clientMinaApp::awake() {
    sceneObject().scene().dontDestroyOnLoad(sceneObject());
    engine::log::info("clientapp::start()");
    Mina::Event::registerIn("onResourceInitFinish", *this, "onResourceInitFinish",
                            method<clientMinaApp>([](clientMinaApp& self, const Mina::EventArgs&) {
                                self.onResourceInitFinish();
                            }));
}

void clientMinaApp::start() {
    engine::log::info("clientapp::start()");
    Mina::MinaClient::create();
}

void clientMinaApp::fixedUpdate() {
    NetBindings::drainServerEvents();
}

void clientMinaApp::onDestroy() {
    engine::log::info("clientapp::OnDestroy(): begin");
    // app() may give no client, and then only the two log lines are written.
    if (auto client = Mina::MinaClient::app()) client->destroy();
    engine::log::info("clientapp::OnDestroy(): end");
}

void clientMinaApp::onResourceInitFinish() {
    ScriptCall::CallMethod("MinaClientLua", "Init");
}

std::string clientMinaApp::eventTargetText() const {
    return sceneObject().name() + " (clientMinaApp)";
}

}  // namespace city
