/*
 * Drives application start-up through real frames and checks what it leaves behind. The fixture
 * builds a scene with a "GameManager" host and a "Start" object carrying Main, and nothing is
 * started until a test calls step(). That lets a test change the device, the frame rate cap or the
 * host first, then run the first frame and inspect AppFacade, Services, the host's components and
 * the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllTypes.h"
#include "CoreFixture.h"
#include "core/config/AppConst.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/AppFacade.h"
#include "core/startup/GameManager.h"
#include "core/startup/Main.h"
#include "core/startup/ManagerName.h"
#include "core/startup/NotiConst.h"
#include "core/startup/Services.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "engine/device/AndroidShell.h"
#include "engine/device/Device.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "net/NetworkManager.h"
#include "platform/SDKManager.h"
#include "script/LuaManager.h"

namespace city::test {
namespace {

class StartUpTest : public CoreFixture {
protected:
    StartUpTest() {
        registerAllTypes();
        // The channel code is static and outlives a test, so it is set to 0 here and again in the
        // destructor.
        AppConst::setChannelCode(0);
        host_ = &engine::SceneObject::create("GameManager");
        engine::SceneObject::create("Start").addComponent<Main>();
    }
    ~StartUpTest() override { AppConst::setChannelCode(0); }

    std::vector<std::string> hostComponentTypes() const {
        std::vector<std::string> names;
        // Components without type information are left out, so the list holds registered types
        // only, in the order they sit on the host.
        for (const auto& component : host_->components())
            if (component->typeInfo()) names.emplace_back(component->typeInfo()->name);
        return names;
    }

    AppFacade& facade() { return AppFacade::instance(); }
    engine::SceneObject* host_;
};

TEST_F(StartUpTest, FirstFrameCreatesTheElevenManagersInOrderOnTheHost) {
    step();
    // Twelve names for eleven managers: Placement is the scene object's own component and comes
    // first. The order matters, as the vectors are compared element by element.
    const std::vector<std::string> expected = {
        "Placement",     "SDKManager",   "LuaManager",        "PanelManager",
        "SoundManager",  "TimerManager", "NetworkManager",    "ResourceManager",
        "ThreadManager", "GameManager",  "ObjectPoolManager", "GoogleTranslationManager"};
    EXPECT_EQ(hostComponentTypes(), expected);

    const std::pair<const char*, const char*> registered[] = {
        {ManagerName::SDK, "SDKManager"},
        {ManagerName::Lua, "LuaManager"},
        {ManagerName::Panel, "PanelManager"},
        {ManagerName::Sound, "SoundManager"},
        {ManagerName::Timer, "TimerManager"},
        {ManagerName::Network, "NetworkManager"},
        {ManagerName::Resource, "ResourceManager"},
        {ManagerName::Thread, "ThreadManager"},
        {ManagerName::Game, "GameManager"},
        {ManagerName::ObjectPool, "ObjectPoolManager"},
        {ManagerName::GoogleTranslation, "GoogleTranslationManager"},
    };
    for (const auto& [name, type] : registered) {
        // getManager() hands back a plain engine::Object, so the cast is needed to reach the type
        // information and the owning scene object. The assertion stops the test before a null is
        // dereferenced.
        auto* manager = dynamic_cast<engine::Component*>(facade().getManager(name));
        ASSERT_NE(manager, nullptr) << name;
        EXPECT_EQ(manager->typeInfo()->name, type) << name;
        EXPECT_EQ(&manager->sceneObject(), host_);
    }
    EXPECT_EQ(facade().managerNames().size(), 11u);
    // These names exist as constants, but start-up puts no manager under them.
    for (const char* reserved : {ManagerName::Map, ManagerName::Config, ManagerName::SynPlayer})
        EXPECT_EQ(facade().getManager(reserved), nullptr) << reserved;
}

TEST_F(StartUpTest, StartUpRunsOnceAndLeavesOnlyTheDispatchCommand) {
    step();
    EXPECT_FALSE(facade().hasCommand(NotiConst::START_UP));
    EXPECT_TRUE(facade().hasCommand(NotiConst::DISPATCH_MESSAGE));
    // The START_UP command is already gone, so a second startUp() must add nothing; an unchanged
    // component count proves it.
    const size_t components = host_->components().size();
    facade().startUp();
    step();
    EXPECT_EQ(host_->components().size(), components);
}

TEST_F(StartUpTest, AddManagerUnderATakenNameReturnsTheExistingOne) {
    step();
    engine::Object* timers = facade().getManager(ManagerName::Timer);
    const size_t components = host_->components().size();
    EXPECT_EQ(facade().addManager<TimerManager>(ManagerName::Timer), timers);
    EXPECT_EQ(facade().addManager(ManagerName::Timer, "TimerManager"), timers);
    EXPECT_EQ(host_->components().size(), components);

    // A null result here does not mean failure. addManager() returns the manager that already held
    // the name, and for a new name there was none; the manager just created is fetched with
    // getManager().
    EXPECT_EQ(facade().addManager<TimerManager>("ExtraTimers"), nullptr);
    EXPECT_NE(dynamic_cast<TimerManager*>(facade().getManager("ExtraTimers")), nullptr);
    EXPECT_EQ(host_->components().size(), components + 1);
}

TEST_F(StartUpTest, RemovedManagerIsDestroyedAndForgotten) {
    step();
    auto* pools = Services::get<ObjectPoolManager>();
    ASSERT_NE(pools, nullptr);
    // The Ref turns false once its object is destroyed, which the raw pointer could not tell.
    engine::Ref<ObjectPoolManager> handle(pools);
    facade().removeManager(ManagerName::ObjectPool);
    // Removing an unknown name must do no harm.
    facade().removeManager("NoSuchManager");
    step();
    EXPECT_EQ(facade().getManager(ManagerName::ObjectPool), nullptr);
    EXPECT_FALSE(handle);
}

TEST_F(StartUpTest, EachManagerIsReachedByItsTypeAsUnderItsName) {
    step();
    EXPECT_EQ(Services::get<TimerManager>(), facade().getManager(ManagerName::Timer));
    EXPECT_EQ(Services::get<ThreadManager>(), facade().getManager(ManagerName::Thread));
    EXPECT_EQ(Services::get<ObjectPoolManager>(), facade().getManager(ManagerName::ObjectPool));
    EXPECT_EQ(Services::get<LuaManager>(), facade().getManager(ManagerName::Lua));
    EXPECT_EQ(Services::get<NetworkManager>(), facade().getManager(ManagerName::Network));
    EXPECT_EQ(Services::get<GameManager>(), facade().getManager(ManagerName::Game));
    // Two nulls would also compare equal above, so this makes sure that a manager is really there.
    EXPECT_NE(Services::get<GameManager>(), nullptr);
}

TEST_F(StartUpTest, GameManagerKeepsTheHostAwakeAndAcrossSceneLoads) {
    // Set before the first frame, so that the -1 below can only come from start-up replacing it.
    runtime().host().setFrameRateCap(30);
    step();
    EXPECT_EQ(runtime().host().sleepTimeout(), engine::Host::kNeverSleep);
    EXPECT_EQ(runtime().host().frameRateCap(), -1);
    engine::Ref<engine::SceneObject> host(host_);
    // The empty document replaces the scene. "Start" disappearing proves that the load did clear
    // objects, and so that the host survived for a reason.
    runtime().scene().load(engine::SceneDocument::parse(R"({"objects": []})"));
    EXPECT_TRUE(host);
    EXPECT_EQ(runtime().scene().findByName("Start"), nullptr);
}

TEST_F(StartUpTest, WithoutAHostNoManagerIsCreated) {
    // The host has to go before the first frame, since that is when the managers are added.
    // SDKManager is the one named in the message because it is the first in line.
    engine::destroyNow(*host_);
    engine::log::ScopedCapture log;
    step();
    EXPECT_TRUE(facade().managerNames().empty());
    EXPECT_TRUE(log->contains("No manager host object named 'GameManager': cannot add SDKManager"));
}

TEST_F(StartUpTest, SdkBridgeReadsTheEmulatedShellChannelAtTheFirstFrame) {
    // Emulation must be set up before step(), because the channel is read during the first frame.
    // From the shell value 1010 the test expects channel 20 and an SDK value of 10.
    engine::device::Device::emulateAndroid(runtime(), 1010);
    step();
    EXPECT_EQ(SDKManager::currentChannel(), 1010);
    EXPECT_EQ(AppConst::Channel(), 20);
    EXPECT_EQ(AppConst::UsePelloroSdk(), 10);
    EXPECT_EQ(SDKManager::accountChannel, "pelloro");
    // The shell is a shared instance, so its fields are cleared for the tests that follow.
    engine::device::AndroidShell::instance().clear();
}

TEST_F(StartUpTest, DesktopRunsKeepChannelZero) {
    // Only the shell gets a value; the device is not switched to Android. The channel staying 0
    // shows that the shell is not consulted on desktop.
    engine::device::AndroidShell::instance().emulate(1010);
    step();
    EXPECT_EQ(AppConst::Channel(), 0);
    engine::device::AndroidShell::instance().clear();
}

TEST_F(StartUpTest, MissingShellFieldIsReportedAsAnError) {
    engine::device::Device::emulateAndroid(runtime(), 5);
    // Clearing the shell after the switch leaves an Android device whose shell has no fields. The
    // read then fails with a logged error and the channel keeps the 0 set by the fixture.
    engine::device::AndroidShell::instance().clear();
    engine::log::ScopedCapture log;
    step();
    EXPECT_TRUE(log->contains("the Android shell has no static int field 'sChannel'"));
    EXPECT_EQ(AppConst::Channel(), 0);
}

}  // namespace
}  // namespace city::test
