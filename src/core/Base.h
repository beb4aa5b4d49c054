#pragma once

#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

class AppFacade;
class IView;
class Manager;
class ObjectPoolManager;
class ThreadManager;
class TimerManager;

// Base component of managers and views: the facade and the main managers,
// each looked up by its registered name on first use and kept from then on.
// Managers of higher layers come back as Manager; their users cast.
class Base : public engine::SwitchableComponent {
public:
    AppFacade& facade();
    Manager* luaManager() { return cached(lua_, "LuaManager"); }
    Manager* resManager() { return cached(res_, "ResourceManager"); }
    Manager* netManager() { return cached(net_, "NetworkManager"); }
    Manager* soundManager() { return cached(sound_, "SoundManager"); }
    TimerManager* timerManager();
    ThreadManager* threadManager();
    ObjectPoolManager* objectPoolManager();

    // Subscribes `view` to message names; an empty list does nothing.
    void registerMessage(IView* view, const std::vector<std::string>& names);
    void removeMessage(IView* view, const std::vector<std::string>& names);

private:
    Manager* cached(engine::Ref<Manager>& slot, const char* name);

    engine::Ref<Manager> lua_, res_, net_, sound_, timer_, thread_, pool_;
};

}  // namespace city
