/*
 * Checks how messages travel from the facade to commands and views. A name sent through the facade
 * goes to the command registered for it, or else to the views that listen for it. The test
 * commands keep their records in static members, because the controller creates the command
 * objects itself and a test never holds one. The fixture clears those records, and its base resets
 * the facade, so tests do not see each other's registrations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "core/startup/AppFacade.h"
#include "core/startup/Controller.h"
#include "core/startup/Message.h"
#include "core/startup/View.h"
#include "engine/scene/SceneObject.h"

namespace city::test {
namespace {

TEST(MessageTest, TextNamesBodyAndTypeOrNull) {
    struct Case {
        Message message;
        std::string text;
    };
    // Without a body or type the text says null, while an empty type leaves nothing after "Type:".
    // A bool prints as True, and 2.5 without trailing zeros.
    const Case cases[] = {
        {Message("X"), "Notification Name: X\nBody:null\nType:null"},
        {Message("X", std::string("hello")), "Notification Name: X\nBody:hello\nType:null"},
        {Message("X", 42, "kind"), "Notification Name: X\nBody:42\nType:kind"},
        {Message("X", 2.5), "Notification Name: X\nBody:2.5\nType:null"},
        {Message("X", true, ""), "Notification Name: X\nBody:True\nType:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message.toString(), c.text);
}

// Records what it heard.
class RecordingView : public IView {
public:
    void onMessage(const Message& message) override { heard.push_back(message.name()); }
    std::vector<std::string> heard;
};

struct CountingCommand : ControllerCommand {
    static inline int created = 0;
    static inline std::vector<std::string> executed;
    CountingCommand() { ++created; }
    void execute(const Message& message) override { executed.push_back(message.name()); }
};

class ControllerTest : public CoreFixture {
protected:
    // Static members outlive a test, so the counts have to start over here.
    ControllerTest() {
        CountingCommand::created = 0;
        CountingCommand::executed.clear();
    }
    AppFacade& facade() { return AppFacade::instance(); }
    Controller& controller() { return Controller::instance(); }
};

// Two sends make two instances, so registering creates none and no instance is reused. The checks
// follow the sends without a stepped frame, which shows that execution is synchronous.
TEST_F(ControllerTest, CommandRunsOnAFreshInstanceBeforeSendReturns) {
    facade().registerCommand("Go", commandType<CountingCommand>("CountingCommand"));
    facade().sendMessageCommand("Go");
    facade().sendMessageCommand("Go", 7);
    EXPECT_EQ(CountingCommand::created, 2);
    EXPECT_EQ(CountingCommand::executed, (std::vector<std::string>{"Go", "Go"}));
}

// A command shadows the view without unregistering it: the second X reaches the command alone, and
// after removeCommand the view hears X again with no new registration. Y has neither a command nor
// a view and passes without effect.
TEST_F(ControllerTest, ViewHearsItsNameUntilACommandTakesIt) {
    RecordingView view;
    controller().registerViewCommand(&view, {"X"});
    facade().sendMessageCommand("X");
    facade().sendMessageCommand("Y");
    EXPECT_EQ(view.heard, std::vector<std::string>{"X"});

    facade().registerCommand("X", commandType<CountingCommand>("CountingCommand"));
    facade().sendMessageCommand("X");
    EXPECT_EQ(view.heard, std::vector<std::string>{"X"});
    EXPECT_EQ(CountingCommand::executed, std::vector<std::string>{"X"});

    facade().removeCommand("X");
    facade().sendMessageCommand("X");
    EXPECT_EQ(view.heard, (std::vector<std::string>{"X", "X"}));
}

TEST_F(ControllerTest, ViewsHearInRegistrationOrder) {
    std::vector<std::string> order;
    struct Named : IView {
        Named(std::string n, std::vector<std::string>& o) : name(std::move(n)), out(o) {}
        void onMessage(const Message&) override { out.push_back(name); }
        std::string name;
        std::vector<std::string>& out;
    };
    // "second" is registered before "first", so delivery sorted by name or by order of declaration
    // would fail the check.
    Named second("second", order), first("first", order), third("third", order);
    controller().registerViewCommand(&second, {"M"});
    controller().registerViewCommand(&first, {"M"});
    controller().registerViewCommand(&third, {"other"});
    facade().sendMessageCommand("M");
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

// The first list is stored as given: A, A, B. The second call skips B, which is known, adds C, and
// skips the repeated C, giving A, A, B, C. Removal takes out one occurrence per name given and
// ignores unknown ones, so A, C and "missing" leave A, B.
TEST_F(ControllerTest, ViewListsKeepFirstDuplicatesAndAppendOnlyNewNames) {
    RecordingView view;
    controller().registerViewCommand(&view, {"A", "A", "B"});
    controller().registerViewCommand(&view, {"B", "C", "C"});
    EXPECT_EQ(controller().viewNames(&view), (std::vector<std::string>{"A", "A", "B", "C"}));

    controller().removeViewCommand(&view, {"A", "C", "missing"});
    EXPECT_EQ(controller().viewNames(&view), (std::vector<std::string>{"A", "B"}));
    // Once the last names are gone, a send of A must no longer reach the view.
    controller().removeViewCommand(&view, {"A", "B"});
    facade().sendMessageCommand("A");
    EXPECT_TRUE(view.heard.empty());
}

TEST_F(ControllerTest, MultiCommandRegistersAndRemovesEveryName) {
    facade().registerMultiCommand(commandType<CountingCommand>("CountingCommand"), {"P", "Q"});
    EXPECT_TRUE(facade().hasCommand("P"));
    EXPECT_TRUE(facade().hasCommand("Q"));
    facade().removeMultiCommand({"P", "Q"});
    EXPECT_FALSE(facade().hasCommand("P"));
    EXPECT_FALSE(facade().hasCommand("Q"));
}

// Outer's command sends Inner while it is still executing, so the controller has to cope with
// being re-entered. Relay keeps no record, so Inner is the one entry expected.
TEST_F(ControllerTest, CommandMaySendMessagesItself) {
    struct Relay : ControllerCommand {
        void execute(const Message&) override { AppFacade::instance().sendMessageCommand("Inner"); }
    };
    facade().registerCommand("Outer", commandType<Relay>("Relay"));
    facade().registerCommand("Inner", commandType<CountingCommand>("CountingCommand"));
    facade().sendMessageCommand("Outer");
    EXPECT_EQ(CountingCommand::executed, std::vector<std::string>{"Inner"});
}

// The count is static so that it can still be read after the component has been destroyed.
struct Listener : View {
    void onMessage(const Message&) override { ++count; }
    static inline int count = 0;
};

// The listener never unregisters itself. Destroying its object has to do that, or the second Ping
// would go to a dead component; the count of 1 is the Ping sent before.
TEST_F(ControllerTest, DestroyedViewComponentStopsListening) {
    Listener::count = 0;
    engine::SceneObject& object = engine::SceneObject::create("listener");
    auto& listener = object.addComponent<Listener>();
    listener.registerMessage(&listener, {"Ping"});
    facade().sendMessageCommand("Ping");
    engine::destroyNow(object);
    facade().sendMessageCommand("Ping");
    EXPECT_EQ(Listener::count, 1);
}

}  // namespace
}  // namespace city::test
