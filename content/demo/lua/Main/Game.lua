-- The demo game: counts frames through the per-frame script events and
-- answers the network bridge's calls.

local Version = require "Info.Version"

local Game = {started = false, frameCount = 0}

function Game.title()
    return Version.name
end

function Game.frames()
    return Game.frameCount
end

function Game.start()
    if Game.started then return end
    Game.started = true
    UpdateBeat:Add(function() Game.frameCount = Game.frameCount + 1 end)
    print_log("Game started", {version = Version.resources, language = Util.loadFinish})
end

-- The network bridge calls these once resources are ready and at the end.
MinaClientLua = MinaClientLua or {}
function MinaClientLua.Init()
    print_log("MinaClientLua.Init: no game server in the demo")
end

Network = Network or {}
function Network.Start() print_log("Network.Start") end
function Network.Unload() print_log("Network.Unload") end
function Network.OnSocket(key, buffer) print_log("Network.OnSocket", key) end

return Game
