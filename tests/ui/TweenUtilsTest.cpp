// Scripts run UI value tweens and completion callbacks through TweenUtils.
#include "UiFixture.h"

namespace {

using TweenUtilsScripts = UiFixture;

// One row for each value type: the call that starts the tween, how to read its last value, and the
// text expected.
struct KindCase {
    const char* start;
    const char* value;  // the chunk that reads the last value as text
    const char* expected;
};

TEST_F(TweenUtilsScripts, EachValueKindReachesItsEndThroughTheUpdateFunction) {
    const KindCase cases[] = {
        {"TweenUtils.TweenFloat(0, 8, 0.1, function(v) seen[#seen + 1] = v end)",
         "string.format('%g', seen[#seen])", "8"},
        {"TweenUtils.TweenVector2(Vector2(0, 0), Vector2(4, -2), 0.1, "
         "function(v) seen[#seen + 1] = v end)",
         "string.format('%g,%g', seen[#seen].x, seen[#seen].y)", "4,-2"},
        {"TweenUtils.TweenVector3(Vector3(1, 1, 1), Vector3(3, 5, 7), 0.1, "
         "function(v) seen[#seen + 1] = v end)",
         "string.format('%g,%g,%g', seen[#seen].x, seen[#seen].y, seen[#seen].z)", "3,5,7"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.start);
        // The tween is kept in the global t so that its state can still be read after it has
        // ended.
        state.doString(std::string("seen = {}; t = ") + c.start);
        // Ten frames of 0.02 s are 0.2 s, twice the tween's length, so it has surely finished.
        runtime.stepFrames(10, 0.02);
        // Several updates are required, so a tween that jumped straight to its end value would
        // fail.
        EXPECT_GE(number("return #seen"), 3);
        EXPECT_EQ(text(std::string("return ") + c.value), c.expected);
        EXPECT_FALSE(state.doString("return t.isActive").at(0).asBool());
    }
}

TEST_F(TweenUtilsScripts, AnUpdateErrorIsLoggedAndTheTweenGoesOn) {
    engine::log::ScopedCapture log;
    state.doString(R"(
        calls, finished = 0, false
        t = TweenUtils.TweenFloat(0, 1, 0.1, function(v)
          calls = calls + 1
          if calls == 2 then error('update broke') end
        end)
        TweenUtils.OnComplete(t, function() finished = true end))");
    runtime.stepFrames(10, 0.02);
    // More than three calls means that updates went on after the second one raised its error.
    EXPECT_GT(number("return calls"), 3);
    EXPECT_TRUE(state.doString("return finished").at(0).asBool());
    // Only the second call raises, so exactly one entry is expected; a repeated call would show as
    // more.
    EXPECT_EQ(errorsWith(*log, "update broke"), 1u);
}

// Both tweens have the same length and start together, so the second completion is still due when
// the first one raises.
TEST_F(TweenUtilsScripts, ACompletionErrorIsLoggedAndTheNextTweenStillCompletes) {
    engine::log::ScopedCapture log;
    state.doString(R"(
        other = false
        a = TweenUtils.TweenFloat(0, 1, 0.05, function() end)
        TweenUtils.OnComplete(a, function() error('completion broke') end)
        b = TweenUtils.TweenFloat(0, 1, 0.05, function() end)
        TweenUtils.OnComplete(b, function() other = true end))");
    runtime.stepFrames(5, 0.02);
    EXPECT_TRUE(state.doString("return other").at(0).asBool());
    EXPECT_EQ(errorsWith(*log, "completion broke"), 1u);
}

// Completing from a script runs the callbacks inside the script's own call:
// their errors are logged there instead of reaching the script.
TEST_F(TweenUtilsScripts, ErrorsOfCallbacksRunByAScriptsKillAreLoggedNotRaised) {
    // The tweens last 5 s and no frame is stepped, so only Kill(true) can run the callbacks. The
    // true returned at the end of the script proves that none of the three errors stopped it.
    engine::log::ScopedCapture log;
    EXPECT_TRUE(state
                    .doString(R"(
        local t = TweenUtils.TweenVector2(Vector2(0, 0), Vector2(1, 1), 5,
                                          function() error('update broke') end)
        TweenUtils.OnComplete(t, function() error('completion broke') end)
        local u = TweenUtils.TweenFloat(0, 1, 5, function() end)
        TweenUtils.OnComplete(u, function(self) error('self broke') end, {})
        t:Kill(true)
        u:Kill(true)
        return true)")
                    .at(0)
                    .asBool());
    // Completing through Kill calls the update function once, for the end value, and then the
    // completion callback; each leaves a single log entry even though the update failed first.
    EXPECT_EQ(errorsWith(*log, "update broke"), 1u);
    EXPECT_EQ(errorsWith(*log, "completion broke"), 1u);
    EXPECT_EQ(errorsWith(*log, "self broke"), 1u);
}

TEST_F(TweenUtilsScripts, ASecondCompletionCallbackReplacesTheFirst) {
    state.doString(R"(
        first, second = 0, 0
        t = TweenUtils.TweenFloat(0, 1, 0.05, function() end)
        TweenUtils.OnComplete(t, function() first = first + 1 end)
        TweenUtils.OnComplete(t, function() second = second + 1 end))");
    runtime.stepFrames(6, 0.02);
    // The first callback is dropped, not chained: it must not run even once.
    EXPECT_EQ(number("return first"), 0);
    EXPECT_EQ(number("return second"), 1);
}

TEST_F(TweenUtilsScripts, CompletionWithSelfCallsItThenLetsFunctionAndSelfGo) {
    // Weak keys do not keep objects alive, so held counts only what something else still refers
    // to. The panel and its function are locals of this chunk; once it returns, the tween's
    // callback alone holds them.
    state.doString(R"(
        held = setmetatable({}, {__mode = 'k'})
        got = nil
        local panel = {name = 'panel'}
        local done = function(self) got = self.name end
        held[panel], held[done] = true, true
        t = TweenUtils.TweenFloat(0, 1, 0.05, function() end)
        TweenUtils.OnComplete(t, done, panel))");
    // Collects twice, so that objects let go by finalizers in the first pass are gone as well
    // before the count.
    auto count = [this] {
        return number(
            "collectgarbage(); collectgarbage(); local n = 0 "
            "for _ in pairs(held) do n = n + 1 end return n");
    };
    EXPECT_EQ(count(), 2);
    runtime.stepFrames(6, 0.02);
    EXPECT_EQ(text("return got"), "panel");
    // The global t still refers to the tween, so the two were released by its completion and not
    // by the tween being collected.
    EXPECT_EQ(count(), 0);
}

TEST_F(TweenUtilsScripts, TheUpdateFunctionIsLetGoAtCompletion) {
    state.doString(R"(
        held = setmetatable({}, {__mode = 'k'})
        local update = function() end
        held[update] = true
        t = TweenUtils.TweenFloat(0, 1, 0.05, update))");
    const char* count =
        "collectgarbage(); collectgarbage(); local n = 0 for _ in pairs(held) do n = n + 1 end "
        "return n";
    // Still held while the tween runs, although the script's own local is gone. Without this
    // check, a function freed too early would pass the test too.
    EXPECT_EQ(number(count), 1);
    runtime.stepFrames(6, 0.02);
    // As t stays reachable, the function must have been dropped at the end of the tween itself.
    EXPECT_EQ(number(count), 0);
}

TEST_F(TweenUtilsScripts, CompletionCallbacksWorkOnTweensOfTheTweenLibrary) {
    // These tweens come from Util.DOMove instead of TweenUtils, and OnComplete has to accept them
    // both with and without a self argument.
    state.doString(R"(
        log = {}
        local box = SceneObject('box')
        local mover = Util.DOMove(box.placement, Vector3(3, 0, 0), 0.05)
        TweenUtils.OnComplete(mover, function() log[#log + 1] = 'plain' end)
        local other = Util.DOMove(SceneObject('ball').placement, Vector3(0, 2, 0), 0.05)
        TweenUtils.OnComplete(other, function(self) log[#log + 1] = self.tag end, {tag = 'self'}))");
    runtime.stepFrames(6, 0.02);
    // Sorted first because the two tweens end together and the order of their callbacks is not
    // part of the check.
    EXPECT_EQ(text("table.sort(log) return table.concat(log, ',')"), "plain,self");
    EXPECT_EQ(number("return SceneObject.Find('box').placement.position.x"), 3);
}

TEST_F(TweenUtilsScripts, DelayEaseAndTargetShapeTheUiTween) {
    // The two tweens share the frames below: t tests delay and ease, while u, which lasts 0.2 s,
    // tests what happens when its target is destroyed before the end.
    state.doString(R"(
        seen = {}
        t = TweenUtils.TweenFloat(0, 10, 0.1, function(v) seen[#seen + 1] = v end)
        TweenUtils.SetDelay(t, 0.1)
        TweenUtils.SetEase(t, Ease.InQuad)
        gone, ended = SceneObject('holder'), false
        u = TweenUtils.TweenFloat(0, 1, 0.2, function() end)
        TweenUtils.SetTarget(u, gone)
        TweenUtils.OnComplete(u, function() ended = true end))");
    runtime.stepFrames(4, 0.02);
    // After 0.08 s the 0.1 s delay is still running, so there is either no update yet or one with
    // the start value.
    EXPECT_LE(number("return seen[#seen] or 0"), 0.0);
    // At this point u is less than half done; losing its target must end it without calling its
    // completion callback.
    state.doString("Object.Destroy(gone)");
    runtime.stepFrames(4, 0.02);
    // Half way through, a quadratic ease-in is at a quarter.
    const double mid = number("return seen[#seen]");
    EXPECT_GT(mid, 0.0);
    // At 0.16 s about 0.06 s of the 0.1 s run have passed, which gives roughly 10 * 0.6 * 0.6 =
    // 3.6. A linear tween would be near 6, so the limit of 5 tells them apart.
    EXPECT_LT(mid, 5.0);
    runtime.stepFrames(6, 0.02);
    EXPECT_EQ(number("return seen[#seen]"), 10);
    // By now 0.28 s have passed, longer than u's full length, so a tween that had merely carried
    // on would have set ended.
    EXPECT_FALSE(state.doString("return ended").at(0).asBool());
    EXPECT_FALSE(state.doString("return u.isActive").at(0).asBool());
}

TEST_F(TweenUtilsScripts, AnythingButATweenIsRefusedClearly) {
    // Caught by hand because EXPECT_THROW would check only the type, and the wording of the
    // message matters here too.
    try {
        state.doString("TweenUtils.SetDelay(SceneObject('x'), 1)");
        FAIL() << "no error";
    } catch (const engine::lua::Error& e) {
        EXPECT_NE(std::string(e.what()).find("a UI motion or a Tween expected"), std::string::npos)
            << e.what();
    }
}

}  // namespace
