/*
 * Exercises the event queue in both directions, then the monitor calls and the level filter of the
 * debug log. A test registers listeners by operation name, fires events and drains the queue by
 * hand; listeners write what they receive to a journal, which is compared with the expected
 * deliveries. The table holds the single-threaded rules, and separate tests fire or clear from
 * other threads. Registrations, queued events, the pause and the log level are shared by the whole
 * process, so the fixtures put them back around or after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Log.h"
#include "net/Dbg.h"
#include "net/Event.h"

namespace {

using Mina::Event;
using Mina::EventArgs;

// Writes every call it receives into a shared journal as "name.op(args)".
class Listener : public Mina::EventTarget {
public:
    // Keeps a reference to the journal, which has to outlive the listener.
    Listener(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    // Turns an operation name into the call made at delivery. An empty result is how an unknown
    // name is reported, and registering it then fails. The name is copied into the lambda because
    // op is only a view and the delivery comes later.
    Method findEventMethod(std::string_view op) const override {
        if (op == "onA" || op == "onB")
            return method<Listener>(
                [op = std::string(op)](Listener& self, const EventArgs& a) { self.record(op, a); });
        if (op == "fail")
            return method<Listener>(
                [](Listener&, const EventArgs&) { throw std::runtime_error("listener broke"); });
        if (op == "refire")
            return method<Listener>([](Listener& self, const EventArgs& a) {
                self.record("refire", a);
                Event::fireOut("a", {std::int64_t{99}});
            });
        if (op == "wantsBool")
            return method<Listener>([](Listener& self, const EventArgs& a) {
                // boolean(0) throws on an integer before push_back runs, so a mistyped call leaves
                // nothing in the journal.
                self.journal_.push_back(self.name_ + ".wantsBool(" +
                                        (a.boolean(0) ? "true" : "false") + ")");
            });
        return {};
    }
    std::string eventTargetText() const override { return "Listener " + name_; }

    // The address of the last argument array received, to check sharing.
    const EventArgs* lastArgs = nullptr;

private:
    // Two integers 1 and 2 sent to onA of x give x.onA(1,2), and no arguments give x.onA(). Only
    // the address of the array is kept, for comparing; it is not read after the delivery.
    void record(const std::string& op, const EventArgs& a) {
        std::string text = name_ + "." + op + "(";
        for (size_t i = 0; i < a.size(); ++i)
            text += (i ? "," : "") + std::to_string(a.integer(i));
        journal_.push_back(text + ")");
        lastArgs = &a;
    }

    std::string name_;
    std::vector<std::string>& journal_;
};

// The journal is declared first so that it is built before the listeners that refer to it and
// destroyed after them.
struct QueueWorld {
    std::vector<std::string> journal;
    Listener x{"x", journal};
    Listener y{"y", journal};
};

// delivered must match the whole journal in order, while each text in logged only has to appear
// somewhere in the captured log.
struct QueueCase {
    const char* name;
    std::function<void(QueueWorld&)> run;
    std::vector<std::string> delivered;
    std::vector<std::string> logged;  // texts that must appear in the log
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const QueueCase& c, std::ostream* out) {
    *out << c.name;
}

// Also used by TEST_F below; those bodies must not call GetParam, since they have no parameter.
class EventQueueTest : public ::testing::TestWithParam<QueueCase> {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Both calls are needed: clearFiredEvents drops queued events and the pause but leaves
    // registrations standing.
    static void reset() {
        Event::clear();
        Event::clearFiredEvents();
    }
};

TEST_P(EventQueueTest, DeliversAndLogsAsExpected) {
    const QueueCase& c = GetParam();
    // Capturing starts before the case runs, because the expected warnings are logged while it
    // runs.
    engine::log::ScopedCapture capture;
    QueueWorld world;
    c.run(world);
    EXPECT_EQ(world.journal, c.delivered);
    for (const std::string& text : c.logged)
        EXPECT_TRUE(capture->contains(text)) << text;
}

const QueueCase kQueueCases[] = {
    {"FireWithoutListenerWarnsAndQueuesNothing",
     [](QueueWorld& w) {
         // Listeners are looked up when an event is fired, so the registration that follows does
         // not bring these two back.
         Event::fireOut("nobody", {std::int64_t{1}});
         Event::fireIn("nobody", {std::int64_t{1}});
         Event::registerOut("nobody", w.x, "onA");
         Event::processOutEvents();
         Event::processInEvents();
     },
     {},
     {"Event::fireOut: event(nobody) not found!", "Event::fireIn: event(nobody) not found!"}},
    {"TwoListenersInRegistrationOrder",
     [](QueueWorld& w) {
         // y goes first here although x is built first, which shows that registration order
         // decides.
         Event::registerOut("a", w.y, "onA");
         Event::registerOut("a", w.x, "onB");
         Event::fireOut("a", {std::int64_t{1}, std::int64_t{2}});
         Event::fireOut("a", {std::int64_t{3}});
         Event::processOutEvents();
     },
     {"y.onA(1,2)", "x.onB(1,2)", "y.onA(3)", "x.onB(3)"},
     {}},
    {"ListenerErrorIsLoggedAndNextEventStillDelivered",
     [](QueueWorld& w) {
         Event::registerOut("bad", w.x, "fail");
         Event::registerOut("a", w.x, "onA");
         Event::fireOut("bad");
         Event::fireOut("a", {std::int64_t{7}});
         Event::processOutEvents();
     },
     {"x.onA(7)"},
     {"Event::processOutEvents: event=fail\nlistener broke"}},
    {"MistypedArgumentsFailLikeAListener",
     [](QueueWorld& w) {
         Event::registerIn("flag", w.x, "wantsBool");
         // The integer 1 is not converted to true: the call throws and is logged, and the next
         // event still arrives. The message counts arguments from 1, so index 0 is argument 1.
         Event::fireIn("flag", {std::int64_t{1}});
         Event::fireIn("flag", {true});
         Event::processInEvents();
     },
     {"x.wantsBool(true)"},
     {"Event::processInEvents: event=wantsBool\nargument 1 is not a boolean"}},
    {"RepeatedRegistrationLeavesOneListener",
     [](QueueWorld& w) {
         EXPECT_TRUE(Event::registerOut("a", w.x, "onA"));
         EXPECT_TRUE(Event::registerOut("a", w.x, "onA"));
         Event::fireOut("a", {std::int64_t{1}});
         Event::processOutEvents();
     },
     {"x.onA(1)"},
     {}},
    {"UnknownOperationIsRefused",
     [](QueueWorld& w) {
         EXPECT_FALSE(Event::registerOut("a", w.x, "missing"));
         EXPECT_FALSE(Event::hasRegisterOut("a"));
     },
     {},
     {"Event::register: Listener x not found method[missing]"}},
    {"PausedDrainKeepsEventsUntilResumed",
     [](QueueWorld& w) {
         Event::registerOut("a", w.x, "onA");
         Event::fireOut("a", {std::int64_t{1}});
         Event::fireOut("a", {std::int64_t{2}});
         Event::pause();
         Event::processOutEvents();
         // The marker separates the two drains, so a delivery made during the pause would show up
         // before it.
         w.journal.push_back("-- resumed");
         Event::resume();
         Event::processOutEvents();
     },
     {"-- resumed", "x.onA(1)", "x.onA(2)"},
     {}},
    {"PauseStopsOnlyTheOutDirection",
     [](QueueWorld& w) {
         Event::registerIn("a", w.x, "onA");
         Event::fireIn("a", {std::int64_t{5}});
         Event::pause();
         Event::processInEvents();
     },
     {"x.onA(5)"},
     {}},
    {"ClearingDropsQueuedEventsAndThePause",
     [](QueueWorld& w) {
         Event::registerOut("a", w.x, "onA");
         Event::registerIn("a", w.x, "onB");
         // Queues the event for both directions. The final drains deliver only 2, so clearing
         // emptied both queues but kept the registrations.
         Event::fireAll("a", {std::int64_t{1}});
         Event::pause();
         Event::processOutEvents();
         Event::clearFiredEvents();
         EXPECT_FALSE(Event::isPause());
         Event::fireOut("a", {std::int64_t{2}});
         Event::processOutEvents();
         Event::processInEvents();
     },
     {"x.onA(2)"},
     {}},
    {"EventsFiredDuringADrainWaitForTheNext",
     [](QueueWorld& w) {
         Event::registerOut("go", w.x, "refire");
         Event::registerOut("a", w.y, "onA");
         Event::fireOut("go");
         Event::processOutEvents();
         w.journal.push_back("-- next drain");
         Event::processOutEvents();
     },
     {"x.refire()", "-- next drain", "y.onA(99)"},
     {}},
    {"DeregisterRemovesOneOrAllOfATarget",
     [](QueueWorld& w) {
         Event::registerOut("a", w.x, "onA");
         Event::registerOut("a", w.x, "onB");
         Event::registerOut("b", w.x, "onA");
         Event::registerOut("a", w.y, "onA");
         EXPECT_TRUE(Event::deregisterOut("a", w.x, "onB"));
         EXPECT_FALSE(Event::deregisterOut("a", w.x, "onB"));
         EXPECT_FALSE(Event::deregisterOut("zzz", w.x, "onA"));
         Event::fireOut("a", {std::int64_t{1}});
         Event::processOutEvents();
         // Without a name, every registration of the target goes: x was under both a and b, so
         // neither 2 nor 3 is delivered.
         EXPECT_TRUE(Event::deregisterOut(w.x));
         EXPECT_TRUE(Event::deregisterOut(w.y));
         EXPECT_TRUE(Event::hasRegisterOut("a"));  // an emptied entry still counts
         Event::fireOut("a", {std::int64_t{2}});
         Event::fireOut("b", {std::int64_t{3}});
         Event::processOutEvents();
     },
     {"x.onA(1)", "y.onA(1)"},
     {}},
    {"DirectionsAreIndependent",
     [](QueueWorld& w) {
         Event::registerIn("a", w.x, "onA");
         Event::fireOut("a", {std::int64_t{1}});
         Event::processInEvents();
         // The out drain that follows must leave this event alone, so it appears only after the
         // marker.
         Event::fireIn("a", {std::int64_t{2}});
         Event::processOutEvents();
         w.journal.push_back("-- in drain");
         Event::processInEvents();
     },
     {"-- in drain", "x.onA(2)"},
     {"Event::fireOut: event(a) not found!"}},
    {"ATargetEndedBeforeDeliveryIsSkipped",
     [](QueueWorld& w) {
         auto gone = std::make_unique<Listener>("gone", w.journal);
         Event::registerOut("a", *gone, "onA");
         Event::registerOut("a", w.x, "onA");
         Event::fireOut("a", {std::int64_t{4}});
         // The listener ends while its delivery is queued. The drain has to notice this and still
         // reach x.
         gone.reset();
         Event::processOutEvents();
     },
     {"x.onA(4)"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventQueueTest, ::testing::ValuesIn(kQueueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventQueueTest, ListenersOfOneFiringShareTheArguments) {
    QueueWorld world;
    Event::registerOut("a", world.x, "onA");
    Event::registerOut("a", world.y, "onA");
    Event::fireOut("a", {std::int64_t{1}});
    Event::processOutEvents();
    ASSERT_NE(world.x.lastArgs, nullptr);
    EXPECT_EQ(world.x.lastArgs, world.y.lastArgs);
}

TEST_F(EventQueueTest, FiringFromManyThreadsKeepsEachThreadsOrder) {
    constexpr int kThreads = 4, kPerThread = 2000;
    QueueWorld world;
    Event::registerOut("a", world.x, "onA");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                Event::fireOut("a", {std::int64_t{t}, std::int64_t{i}});
        });
    // Drain while the others fire, as the main thread does.
    size_t drained = 0;
    // Only this thread delivers, so the journal needs no lock. The loop ends when all 4 times 2000
    // = 8000 firings are in it.
    while (drained < size_t(kThreads * kPerThread)) {
        Event::processOutEvents();
        drained = world.journal.size();
    }
    for (auto& thread : threads)
        thread.join();
    // next[t] is the index expected from thread t. Threads may mix freely, but 0,5 has to be
    // followed by 0,6 before any other call from thread 0.
    std::vector<int> next(kThreads, 0);
    for (const std::string& call : world.journal) {
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(call.c_str(), "x.onA(%d,%d)", &t, &i), 2) << call;
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }
}

// A free race: either thread may win each round, so this shows only that the
// outcome is sound whichever did (no crash, each round's deliveries in firing
// order); the test below forces a clear in the middle of a drain.
TEST_F(EventQueueTest, ClearingFromAnotherThreadDuringADrainIsSafe) {
    QueueWorld world;
    Event::registerOut("a", world.x, "onA");
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 50; ++i)
            Event::fireOut("a", {std::int64_t{i}});
        std::thread clearer([] { Event::clearFiredEvents(); });
        Event::processOutEvents();
        // Joining inside the round means that nothing of it is left: each event was delivered or
        // cleared before 0 is fired again.
        clearer.join();
    }
    // Whatever was delivered came in firing order within each round.
    for (size_t k = 1; k < world.journal.size(); ++k) {
        // A round that delivered anything starts at 0, so there is no earlier number of that round
        // to compare with.
        if (world.journal[k] == "x.onA(0)") continue;
        int prev = 0, cur = 0;
        std::sscanf(world.journal[k - 1].c_str(), "x.onA(%d)", &prev);
        std::sscanf(world.journal[k].c_str(), "x.onA(%d)", &cur);
        EXPECT_EQ(cur, prev + 1);
    }
}

// Records each delivery; at the chosen one another thread clears the queue
// and fires anew, and the delivery waits for it. So the clear lands while the
// drain is inside a listener, holding no lock, with the event still queued.
class ClearingListener : public Mina::EventTarget {
public:
    explicit ClearingListener(std::int64_t clearAt) : clearAt_(clearAt) {}
    Method findEventMethod(std::string_view) const override {
        return method<ClearingListener>([](ClearingListener& self, const EventArgs& a) {
            self.seen.push_back(a.integer(0));
            if (a.integer(0) != self.clearAt_) return;
            // The join holds this delivery until the clear and the new firing are done. If the
            // drain kept a lock that they need, it would never return.
            std::thread([] {
                Event::clearFiredEvents();
                Event::fireOut("a", {std::int64_t{100}});
            }).join();
        });
    }
    std::vector<std::int64_t> seen;

private:
    std::int64_t clearAt_;
};

// What this shows is one interleaving, forced: a clear from another thread
// during a delivery ends the drain after that delivery, drops the rest, and
// keeps what was fired after it for the next drain.
TEST_F(EventQueueTest, AClearFromAnotherThreadDuringADeliveryEndsTheDrainThere) {
    // The first, a middle and the last of the 50 events. After 49 nothing is left to drop, but the
    // drain must still not go on to 100.
    for (std::int64_t clearAt : {0, 24, 49}) {
        SCOPED_TRACE(clearAt);
        reset();
        ClearingListener listener(clearAt);
        Event::registerOut("a", listener, "onA");
        for (std::int64_t i = 0; i < 50; ++i)
            Event::fireOut("a", {i});
        Event::processOutEvents();
        std::vector<std::int64_t> upToTheClear;
        for (std::int64_t i = 0; i <= clearAt; ++i)
            upToTheClear.push_back(i);
        EXPECT_EQ(listener.seen, upToTheClear);
        Event::processOutEvents();
        upToTheClear.push_back(100);
        EXPECT_EQ(listener.seen, upToTheClear) << "the firing after the clear";
        Event::processOutEvents();
        EXPECT_EQ(listener.seen.size(), upToTheClear.size());
        Event::clear();
    }
}

TEST_F(EventQueueTest, MonitorIsReentrantAndExcludesOtherThreads) {
    int object = 0;
    int shared = 0;
    Event::monitor_Enter(&object);
    // The same thread enters twice, so it has to leave twice before the other thread can get in.
    Event::monitor_Enter(&object);
    std::thread other([&] {
        Event::monitor_Enter(&object);
        shared = 2;
        Event::monitor_Exit(&object);
    });
    shared = 1;
    Event::monitor_Exit(&object);
    EXPECT_EQ(shared, 1);  // still held once
    Event::monitor_Exit(&object);
    // shared is a plain int, so it is read again only after the other thread has ended.
    other.join();
    EXPECT_EQ(shared, 2);
}

struct DbgCase {
    Mina::DEBUGLEVEL level;
    std::vector<std::string> shown;
};

// The names are indexed by the level's number, so their order follows the enum. They also become
// the test names through PrintToStringParamName and must stay alphanumeric.
void PrintTo(const DbgCase& c, std::ostream* out) {
    static const char* const kNames[] = {"Debug", "Info", "Warning", "Error", "NoLog"};
    *out << kNames[static_cast<int>(c.level)];
}

class DbgTest : public ::testing::TestWithParam<DbgCase> {
protected:
    // The level is global and would otherwise filter messages in later tests.
    void TearDown() override { Mina::Dbg::debugLevel = Mina::DEBUGLEVEL::DEBUG; }
};

TEST_P(DbgTest, LogsAtOrAboveTheLevelWithATimeStamp) {
    engine::log::ScopedCapture capture;
    Mina::Dbg::debugLevel = GetParam().level;
    Mina::Dbg::DEBUG_MSG("d");
    Mina::Dbg::INFO_MSG("i");
    Mina::Dbg::WARNING_MSG("w");
    Mina::Dbg::ERROR_MSG("e");
    std::vector<std::string> shown;
    for (const auto& entry : capture->entries()) {
        // "[yyyy-MM-dd HH:mm:ss fff] x"
        ASSERT_EQ(entry.text.size(), 27u) << entry.text;
        // With the one-letter body an entry has 27 characters: bracket at 0, date and time at 1 to
        // 19, a space at 20, milliseconds at 21 to 23, bracket and space at 24 and 25, and the
        // body at 26.
        EXPECT_EQ(entry.text[0], '[');
        EXPECT_EQ(entry.text.substr(20, 1), " ");
        EXPECT_EQ(entry.text.substr(24, 2), "] ");
        std::string body = entry.text.substr(26);
        // Debug and info messages both arrive as Info; only the body tells them apart.
        engine::log::Level expected = body == "w"   ? engine::log::Level::Warning
                                      : body == "e" ? engine::log::Level::Error
                                                    : engine::log::Level::Info;
        EXPECT_EQ(entry.level, expected) << body;
        shown.push_back(body);
    }
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Levels, DbgTest,
                         ::testing::Values(DbgCase{Mina::DEBUGLEVEL::DEBUG, {"d", "i", "w", "e"}},
                                           DbgCase{Mina::DEBUGLEVEL::INFO, {"i", "w", "e"}},
                                           DbgCase{Mina::DEBUGLEVEL::WARNING, {"w", "e"}},
                                           DbgCase{Mina::DEBUGLEVEL::ERROR, {"e"}},
                                           DbgCase{Mina::DEBUGLEVEL::NOLOG, {}}),
                         ::testing::PrintToStringParamName());

}  // namespace
