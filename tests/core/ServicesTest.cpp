/*
 * Checks how Services maps names and types to live managers. A name stays with the first manager
 * added under it, and a lookup by type answers with the earliest one still registered. The tests
 * put components on host_ and then register them by hand, because being on the scene object is not
 * enough to be found.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "core/startup/Services.h"
#include "core/threads/ThreadManager.h"
#include "core/timers/TimerManager.h"
#include "engine/scene/SceneObject.h"

namespace city::test {
namespace {

class ServicesTest : public CoreFixture {
protected:
    engine::SceneObject& host_ = engine::SceneObject::create("GameManager");
};

TEST_F(ServicesTest, AManagerIsReachedByItsTypeAndByTheNameItWasAddedWith) {
    auto& timers = host_.addComponent<TimerManager>();
    auto& threads = host_.addComponent<ThreadManager>();
    Services::add("TimeManager", timers);
    Services::add("ThreadManager", threads);
    EXPECT_EQ(Services::get<TimerManager>(), &timers);
    EXPECT_EQ(Services::get<ThreadManager>(), &threads);
    EXPECT_EQ(Services::find("TimeManager"), &timers);
    EXPECT_EQ(Services::find("TimerManager"), nullptr) << "the type's name is not a key";
}

TEST_F(ServicesTest, TheFirstOfATypeAnswersUntilItIsRemoved) {
    auto& first = host_.addComponent<TimerManager>();
    auto& second = host_.addComponent<TimerManager>();
    Services::add("TimeManager", first);
    Services::add("ExtraTimers", second);
    // The name is taken, so this call changes nothing: second stays reachable only as
    // "ExtraTimers".
    Services::add("TimeManager", second);
    EXPECT_EQ(Services::find("TimeManager"), &first) << "a taken name keeps its manager";
    EXPECT_EQ(Services::get<TimerManager>(), &first);

    Services::remove("TimeManager");
    EXPECT_EQ(Services::find("TimeManager"), nullptr);
    EXPECT_EQ(Services::get<TimerManager>(), &second);
    Services::remove("ExtraTimers");
    // Both components still sit on host_, so the null shows that get() sees registered managers
    // only.
    EXPECT_EQ(Services::get<TimerManager>(), nullptr);
}

TEST_F(ServicesTest, ADestroyedManagerIsGoneAndItsNameAndTypeAreFree) {
    auto& first = host_.addComponent<TimerManager>();
    auto& second = host_.addComponent<TimerManager>();
    Services::add("TimeManager", first);
    Services::add("ExtraTimers", second);
    // No remove() is called here; the entry has to vanish because its manager was destroyed.
    engine::destroyNow(first);
    EXPECT_EQ(Services::find("TimeManager"), nullptr);
    EXPECT_EQ(Services::get<TimerManager>(), &second) << "another live one takes the type over";

    auto& third = host_.addComponent<TimerManager>();
    Services::add("TimeManager", third);
    EXPECT_EQ(Services::find("TimeManager"), &third);
    // second was registered before third, so it keeps answering for the type.
    EXPECT_EQ(Services::get<TimerManager>(), &second);
    EXPECT_EQ(Services::names(), (std::vector<std::string>{"ExtraTimers", "TimeManager"}));
}

}  // namespace
}  // namespace city::test
