// Cost of crossing the Lua bridge through the binding layer, each beside the
// same work written directly against the Lua C API.
//   (a) native -> script: call "Bench.add"(a, b) by dotted name, one result;
//       the layer's call site keeps the name as a GlobalPath
//   (b) script -> native: 1,000,000 calls of a bound method on one object
#include "engine/lua/Lua.h"

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdint>

namespace {

using engine::lua::State;

// Seconds per call, printed with its SI prefix, for `callsPerIteration` calls each iteration.
void reportPerCall(benchmark::State& run, double callsPerIteration) {
    run.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(run.iterations()) * callsPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr const char* kScript = "Bench = {} function Bench.add(a, b) return a + b end";

void BM_CallByName_Layer(benchmark::State& run) {
    State state;
    state.doString(kScript);
    engine::lua::GlobalPath add(state.raw(), "Bench.add");
    double sum = 0;
    for (auto _ : run) {
        sum += add.callAs<double>(sum, 1.0);
        benchmark::DoNotOptimize(sum);
    }
    reportPerCall(run, 1);
}

// The same with the name given as text at each call (interned every time).
void BM_CallByName_LayerByText(benchmark::State& run) {
    State state;
    state.doString(kScript);
    double sum = 0;
    for (auto _ : run) {
        sum += state.callAs<double>("Bench.add", sum, 1.0);
        benchmark::DoNotOptimize(sum);
    }
    reportPerCall(run, 1);
}

// The same through the layer's general path: every result as a native Value.
void BM_CallByName_LayerResults(benchmark::State& run) {
    State state;
    state.doString(kScript);
    double sum = 0;
    for (auto _ : run) {
        sum += state.call("Bench.add", sum, 1.0)[0].asNumber();
        benchmark::DoNotOptimize(sum);
    }
    reportPerCall(run, 1);
}

void BM_CallByName_RawCApi(benchmark::State& run) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kScript);
    double sum = 0;
    for (auto _ : run) {
        lua_getglobal(L, "Bench");
        lua_getfield(L, -1, "add");
        lua_remove(L, -2);
        lua_pushnumber(L, sum);
        lua_pushnumber(L, 1.0);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            run.SkipWithError(lua_tostring(L, -1));
            break;
        }
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
        benchmark::DoNotOptimize(sum);
    }
    lua_close(L);
    reportPerCall(run, 1);
}

// The same raw call with a traceback handler, pushed the usual way: what a
// hand-written host does when it wants tracebacks too (for context only).
void BM_CallByName_RawCApiWithTraceback(benchmark::State& run) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kScript);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    int traceback = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    double sum = 0;
    for (auto _ : run) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, traceback);
        int handler = lua_gettop(L);
        lua_getglobal(L, "Bench");
        lua_getfield(L, -1, "add");
        lua_remove(L, -2);
        lua_pushnumber(L, sum);
        lua_pushnumber(L, 1.0);
        if (lua_pcall(L, 2, 1, handler) != 0) {
            run.SkipWithError(lua_tostring(L, -1));
            break;
        }
        sum += lua_tonumber(L, -1);
        lua_pop(L, 2);
        benchmark::DoNotOptimize(sum);
    }
    lua_close(L);
    reportPerCall(run, 1);
}

struct Accumulator {
    std::int64_t total = 0;
    std::int64_t add(std::int64_t amount) { return total += amount; }
};

constexpr const char* kLoop = "local acc = ... for i = 1, 1000000 do acc:Add(1) end";
constexpr double kCallsPerRun = 1e6;

void BM_MethodFromScript_Layer(benchmark::State& run) {
    State state;
    state.classes().define<Accumulator>("Accumulator").method("Add", &Accumulator::add);
    Accumulator acc;
    lua_State* L = state.raw();
    luaL_loadstring(L, kLoop);
    engine::lua::LuaFunction loop(L, -1);
    lua_pop(L, 1);
    for (auto _ : run)
        loop.call(&acc);
    benchmark::DoNotOptimize(acc.total);
    reportPerCall(run, kCallsPerRun);
}

int rawAdd(lua_State* L) {
    auto* acc = *static_cast<Accumulator**>(luaL_checkudata(L, 1, "RawAccumulator"));
    lua_pushnumber(
        L, static_cast<lua_Number>(acc->add(static_cast<std::int64_t>(luaL_checknumber(L, 2)))));
    return 1;
}

void BM_MethodFromScript_RawCFunction(benchmark::State& run) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_newmetatable(L, "RawAccumulator");
    lua_newtable(L);
    lua_pushcfunction(L, rawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    Accumulator acc;
    luaL_loadstring(L, kLoop);
    int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : run) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        *static_cast<Accumulator**>(lua_newuserdata(L, sizeof(Accumulator*))) = &acc;
        luaL_getmetatable(L, "RawAccumulator");
        lua_setmetatable(L, -2);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            run.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    benchmark::DoNotOptimize(acc.total);
    lua_close(L);
    reportPerCall(run, kCallsPerRun);
}

}  // namespace

BENCHMARK(BM_CallByName_Layer);
BENCHMARK(BM_CallByName_LayerByText);
BENCHMARK(BM_CallByName_LayerResults);
BENCHMARK(BM_CallByName_RawCApi);
BENCHMARK(BM_CallByName_RawCApiWithTraceback);
BENCHMARK(BM_MethodFromScript_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodFromScript_RawCFunction)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    using benchsupport::Figure;
    const Figure raw{"BM_CallByName_RawCApi", Figure::Kind::CpuTime};
    return benchsupport::runWithRatios(
        argc, argv,
        {{"call by name, layer / raw C API", {"BM_CallByName_Layer", Figure::Kind::CpuTime}, raw},
         {"call by name as text, layer / raw C API",
          {"BM_CallByName_LayerByText", Figure::Kind::CpuTime},
          raw},
         {"call by name with results as values, layer / raw C API",
          {"BM_CallByName_LayerResults", Figure::Kind::CpuTime},
          raw},
         {"method from script, layer / raw C function",
          {"BM_MethodFromScript_Layer", Figure::Kind::CpuTime},
          {"BM_MethodFromScript_RawCFunction", Figure::Kind::CpuTime}}});
}
