// Buggy scripts against the runtime: each fault ends as a Lua error with a
// message saying what was refused (or a defined result), and the process
// exits normally. The scripts run in `cityclient script`, so a fault that
// still crashed would show as a failed exit here, not take the test down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/RunBinary.h"

namespace fs = std::filesystem;

namespace {

// One row of the table, and one test. The name also becomes the test's name, so it must be unique
// and hold only letters, digits or underscores.
struct Fault {
    const char* name;
    const char* script;
    int exitCode;
    std::vector<const char*> expected;  // lines (or parts of lines) the run prints
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would be shown as raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// `check(label, f, ...)` prints "label <pcall's results>".
constexpr const char* kPrelude = R"(
local function check(label, f, ...)
    print(label, pcall(f, ...))
end
)";

// Where a row expects exit code 0, its refused calls sit inside check, so pcall turns the error
// into printed text and the run goes on. Lua's print puts tabs between values, hence the tabs
// around false, which is pcall's first result. The rows with exit code 1 have an error that pcall
// does not hold: the loss of the host, or one raised in a routine. Some rows also check the state
// left behind: after the refused masses of 1e308 and infinity, the body row expects the mass to
// read 1 in a frame.
const Fault kFaults[] = {
    {"InitStartOnAHostAddedByAScript",
     R"(local host = SceneObject.New('h'):AddComponent('LuaManager')
        check('init', host.InitStart, host))",
     0,
     {"init\tfalse\t", "InitStart needs a started script host"}},
    {"TheHostIsNotDestroyableByScripts",
     R"(local host = SceneObject.Find('ScriptHost')
        local above = SceneObject.New('above')
        check('now', Object.DestroyNow, host)
        check('later', Object.Destroy, host)
        host.placement:SetParent(above.placement)
        check('parent', Object.DestroyNow, above)
        host.placement:SetParent(nil)
        local n = 0
        UpdateBeat:Add(function()
            n = n + 1
            if n == 2 then check('beat', Object.Destroy, host) end
        end))",
     0,
     {"now\tfalse\t", "'ScriptHost' carries the script host, which scripts cannot destroy",
      "later\tfalse\t", "parent\tfalse\t", "'above' carries the script host", "beat\tfalse\t"}},
    // Lost another way (its parent's children cleared), the host ends the run.
    {"LosingTheHostEndsTheRun",
     R"(local host = SceneObject.Find('ScriptHost')
        local above = SceneObject.New('above')
        host.placement:SetParent(above.placement)
        Util.ClearChild(above)
        UpdateBeat:Add(function() print('beat after the host') end))",
     1,
     {"the script host object 'ScriptHost' was destroyed"}},
    {"InstantiatingUnderOwnDescendant",
     R"(local a, b = SceneObject.New('a'), SceneObject.New('b')
        b.placement:SetParent(a.placement)
        check('child', SceneObject.Instantiate, a, b.placement)
        check('self', SceneObject.Instantiate, a, a.placement))",
     0,
     {"child\tfalse\t", "cannot instantiate 'a' under its own descendant 'b'",
      "cannot instantiate 'a' under its own descendant 'a'"}},
    {"BodyValuesBox2DCannotTake",
     R"(local g = SceneObject.New('body')
        g:AddComponent('BoxCollider')
        local rb = g:AddComponent('RigidBody')
        check('huge', function() rb.mass = 1e308 end)
        check('inf', function() rb.mass = 1 / 0 end)
        check('nan', function() rb.velocity = Vector2.New(0 / 0, 0) end)
        check('size', function() g:GetComponent('BoxCollider').size = Vector2.New(1e30, 1) end)
        UpdateBeat:Add(function() print('stepped', rb.mass) end))",
     0,
     {"huge\tfalse\t", "RigidBody.mass must be a finite number", "inf\tfalse\t", "nan\tfalse\t",
      "RigidBody.velocity must have finite parts", "size\tfalse\t", "stepped\t1"}},
    {"JsonCallbackCallingItself",
     R"(local function again() LuaHelper.OnJsonCallFunc('x', again) end
        check('json', again)
        local function bytes() LuaHelper.OnCallLuaFunc('x', bytes) end
        check('bytes', bytes))",
     0,
     {"json\tfalse\t", "native calls nested too deeply", "bytes\tfalse\t"}},
    {"TimerRestartedFromItsOwnTick",
     R"(local timers = SceneObject.New('t'):AddComponent('TimerManager')
        local target = {}
        function target:TimerUpdate() timers:StartTimer(1) end
        local info = TimerInfo.New('x', target)
        timers:AddTimerEvent(info)
        check('timer', timers.StartTimer, timers, 1)
        -- The frames would tick it again, each tick an error that fails the run.
        timers:RemoveTimerEvent(info)
        timers:StopTimer())",
     0,
     {"timer\tfalse\t", "native calls nested too deeply"}},
    {"TweenCompletedFromItsCompletion",
     R"(local go = SceneObject.New('tw')
        local function again()
            local t = Util.DOMove(go.placement, Vector3.New(1, 0, 0), 1)
            t:OnComplete(again)
            t:Complete()
        end
        check('tween', again))",
     0,
     {"tween\tfalse\t", "native calls nested too deeply"}},
    // A routine's error ends the run, as every routine error does here.
    {"RoutineStartingItselfAtOnce",
     R"(local function again() StartRoutine(again) end
        check('routine', again))",
     1,
     {"native calls nested too deeply"}},
    {"CompletionErrorsReachTheCaller",
     R"(local go = SceneObject.New('t')
        local function failing()
            local t = Util.DOMove(go.placement, Vector3.New(1, 0, 0), 1)
            t:OnComplete(function() error('boom in completion') end)
            return t
        end
        local a = failing()
        check('complete', a.Complete, a)
        print('ended', a.isComplete)
        local b = failing()
        check('kill', b.Kill, b, true)
        failing()
        check('target', Util.DOKill, go.placement, true))",
     0,
     {"complete\tfalse\t", "boom in completion", "ended\ttrue", "kill\tfalse\t",
      "target\tfalse\t"}},
    {"ShakeWithTooManyLegs",
     R"(local go = SceneObject.New('s')
        check('shake', Util.DOShakePosition, go.placement, 1e9, Vector3.New(1, 1, 1), 10, 90,
              false, true))",
     0,
     {"shake\tfalse\t", "needs more than 100000 legs"}},
    {"PoolTooLarge",
     R"(local pools = SceneObject.New('m'):AddComponent('ObjectPoolManager')
        check('pool', pools.CreatePool, pools, 'p', 1e9, 1e9, SceneObject.New('proto')))",
     0,
     {"pool\tfalse\t", "pool p: initial size 1000000000 exceeds 10000"}},
    {"RenderTargetTooLarge",
     R"(check('target', RenderTarget.Borrow, 1e9, 1))",
     0,
     {"target\tfalse\t", "texture size 1000000000x1 exceeds 16384 pixels a side"}},
    {"PolygonWithTooManyPoints",
     R"(local points = {}
        for i = 1, 2000 do
            local a, r = 2 * math.pi * i / 2000, i % 2 == 0 and 1 or 2
            points[i] = Vector2.New(r * math.cos(a), r * math.sin(a))
        end
        local g = SceneObject.New('poly')
        g:AddComponent('RigidBody')
        local c = g:AddComponent('PolygonCollider')
        check('polygon', function() c.points = points end))",
     0,
     {"polygon\tfalse\t", "2000 points, at most 256 are taken"}},
    {"PoolsOfDestroyedOwnersReadAsNone",
     R"(local owner = SceneObject.New('m')
        local pools = owner:AddComponent('ObjectPoolManager')
        local pool = pools:CreatePool('p', 2, 4, SceneObject.New('proto'))
        Object.DestroyNow(owner)
        print('manager gone', IsNull(pool))
        check('use', pool.GetNextAvailableObject, pool)
        local keeper = SceneObject.New('k'):AddComponent('ObjectPoolManager')
        local proto = SceneObject.New('proto2')
        local other = keeper:CreatePool('q', 2, 4, proto)
        Object.DestroyNow(proto)
        print('template gone', IsNull(other), keeper:Get('q'), keeper:GetPool('q')))",
     0,
     {"manager gone\ttrue", "use\tfalse\t", "attempt to use a destroyed GameObjectPool",
      "template gone\ttrue\tnil\tnil"}},
};

// Each row gets a fresh instance, and with it a new folder, so files a script leaves behind do not
// reach the next row.
class ScriptFault : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        // The random number keeps the folders apart when rows run at the same time in separate
        // test processes, where a fixed name would let one row's TearDown delete another's script.
        dir_ = fs::temp_directory_path() /
               ("cityclient-fault-" + std::to_string(std::random_device()()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    test::BinaryRun run(const std::string& script) {
        const fs::path file = dir_ / "fault.lua";
        std::ofstream(file) << kPrelude << script << "\n";
        // The command runs in the scratch folder, which lets the bare name fault.lua resolve, and
        // the same folder serves as the data home, so files stored there go with it in TearDown.
        // The single quotes keep a path with spaces in one piece. Three frames are enough for the
        // latest event in the table, the destroy call a script makes when its beat counter reaches
        // 2.
        return test::runBinary("cd '" + dir_.string() + "' && XDG_DATA_HOME='" + dir_.string() +
                               "' '" + CITYCLIENT_BINARY + "' script --frames 3 fault.lua");
    }

    fs::path dir_;
};

// The body runs once per row of kFaults and knows nothing of a single fault; a new case needs a
// row and no code.
TEST_P(ScriptFault, EndsAsAClearErrorAndTheProcessExitsNormally) {
    const Fault& fault = GetParam();
    const test::BinaryRun outcome = run(fault.script);
    // A wrong exit code does not stop the test, so missing texts are reported along with it.
    EXPECT_EQ(outcome.exitCode, fault.exitCode) << outcome.output;
    // Each text is searched from the start of the output, so the order of the list is not checked,
    // nor whether two entries match the same place. Texts that must be told apart need their own
    // wording, as 'b' and 'a' at the end of the two descendant messages.
    for (const char* text : fault.expected)
        EXPECT_NE(outcome.output.find(text), std::string::npos) << "missing '" << text << "' in:\n"
                                                                << outcome.output;
}

// Names the tests after the rows instead of numbering them, so a filter ending in /PoolTooLarge
// picks out that one row.
INSTANTIATE_TEST_SUITE_P(Faults, ScriptFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
