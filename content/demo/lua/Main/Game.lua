-- The demo game: counts frames through the per-frame script events and
-- loads the modules the network bridge calls.

local Version = require "Info.Version"

local Game = {started = false, beats = 0}

function Game.title()
    return Version.name
end

function Game.frames()
    return Game.beats
end

function Game.start()
    if Game.started then return end
    Game.started = true
    UpdateBeat:Add(function() Game.beats = Game.beats + 1 end)
    print_log("Game started", {version = Version.resources, language = Util.loadFinish})
end

-- The script modules the network bridge and manager call by name.
require "Net.Event"
require "Net.MinaClientLua"
require "Net.Network"

return Game
