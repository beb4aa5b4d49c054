-- luacheck over the demo's scripts (scripts/check-lua.sh, run by the tests):
-- the runtime's globals come from the cityclient standard before this file.
std = "luajit+cityclient"
-- The demo's own globals: modules shared between its files, and the
-- functions the runtime calls by name.
globals = {
    "Event", "MinaClientLua", "Network",
    "Main", "OnApplicationFocus", "OnApplicationPause", "OnApplicationQuit",
    "SDKClientCallback",
}
