/*
 * Checks that whatever a suspended coroutine owns is released exactly once, both when its wait
 * ends and when it is stopped halfway. One shared flag plays two parts: its value ends the wait,
 * and its use count tells how many owners are left. The static assertions settle at compile time
 * which predicates may be passed, and the table then runs the accepted ways of waiting through
 * both tests.
 */
#include <gtest/gtest.h>

#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

#include <functional>
#include <memory>
#include <string>

using namespace engine;

namespace {

class Owner : public SwitchableComponent {};

// An owning predicate: a temporary of it inside co_await is destroyed twice by g++ 12.
struct Gate {
    std::shared_ptr<bool> open;
    bool operator()() const { return *open; }
};
using OwningLambda = decltype([open = std::shared_ptr<bool>()] { return *open; });
using PlainLambda = decltype([open = static_cast<bool*>(nullptr)] { return *open; });

// A plain type here stands for a temporary and a reference type for a named object, as a
// forwarding parameter would deduce them.
static_assert(!UntilPredicate<Gate>, "a braced owning temporary is refused");
static_assert(!UntilPredicate<OwningLambda>, "an owning lambda temporary is refused");
static_assert(UntilPredicate<Gate&> && UntilPredicate<const OwningLambda&>, "named ones are taken");
static_assert(UntilPredicate<PlainLambda>, "a temporary owning nothing is taken");
static_assert(UntilPredicate<std::function<bool()>>);
static_assert(!UntilPredicate<int>);

// Taken by value, so the coroutine frame holds its own share of the flag for as long as it is
// suspended.
Routine waitFor(std::shared_ptr<bool> open) {
    while (!*open)
        co_await nextFrame();
}

// `text` is never read; it only gives the frame a string to own and destroy.
Routine waitForText(std::string text, std::shared_ptr<bool> open) {
    while (!*open)
        co_await nextFrame();
}

using Body = std::function<Routine(std::shared_ptr<bool>)>;

struct Form {
    const char* name;
    Body body;
};

// Every form until() accepts with an owning capture, and the nested-routine forms.
const Form kForms[] = {
    {"NamedLambda",
     [](std::shared_ptr<bool> open) -> Routine {
         // The predicate is a local of the coroutine frame and so lives across the suspension. The
         // enclosing lambda captures nothing, which matters because a coroutine copies its
         // parameters into the frame but not its closure.
         auto opened = [open] { return *open; };
         co_await until(opened);
     }},
    {"NamedFunctor",
     [](std::shared_ptr<bool> open) -> Routine {
         Gate gate{open};
         co_await until(gate);
     }},
    {"NamedWait",
     [](std::shared_ptr<bool> open) -> Routine {
         auto opened = [open] { return *open; };
         Wait wait = until(opened);
         co_await std::move(wait);
     }},
    {"NonOwningTemporary",
     [](std::shared_ptr<bool> open) -> Routine {
         // Only a raw pointer is captured; the `open` parameter in the frame keeps the flag alive
         // meanwhile.
         co_await until([flag = open.get()] { return *flag; });
     }},
    {"ChildWithSharedArgument",
     [](std::shared_ptr<bool> open) -> Routine { co_await waitFor(open); }},
    {"ChildWithTextTemporary",
     [](std::shared_ptr<bool> open) -> Routine {
         // 64 characters do not fit the inline buffer of the common standard libraries, so the
         // string owns heap memory.
         co_await waitForText(std::string(64, 'x'), open);
     }},
};

void PrintTo(const Form& f, std::ostream* out) {
    *out << f.name;
}

class RoutineCapture : public ::testing::TestWithParam<Form> {
protected:
    Runtime runtime;
    Owner& host = SceneObject::create("host").addComponent<Owner>();
    // This member is the one owner that must remain when a test ends.
    std::shared_ptr<bool> open = std::make_shared<bool>(false);
};

TEST_P(RoutineCapture, AWaitHoldsItsCapturesExactlyOnce) {
    RoutineHandle handle = host.startRoutine(GetParam().body(open));
    runtime.stepFrames(2);
    EXPECT_TRUE(handle.running());
    *open = true;
    runtime.stepFrames(2);
    EXPECT_FALSE(handle.running());
    // A leaked capture would leave the count above 1.
    EXPECT_EQ(open.use_count(), 1);
}

TEST_P(RoutineCapture, StoppingMidWaitReleasesTheCapturesOnce) {
    RoutineHandle handle = host.startRoutine(GetParam().body(open));
    runtime.stepFrames(2);
    // The flag is still false, so only this call can end the routine.
    host.stopRoutine(handle);
    runtime.stepFrames(2);
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(open.use_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, RoutineCapture, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
