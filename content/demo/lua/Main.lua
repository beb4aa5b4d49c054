-- The main script. The runtime runs this file again before every focus,
-- pause and quit call, so it only defines functions and keeps its state in
-- the modules it requires (loaded once).

local Game = require "Main.Game"
local Session = require "Main.Session"
local City = require "Main.City"
local Media = require "Main.Media"
local CityMap = require "Map.CityMap"
local SeaMap = require "Map.SeaMap"
local Hud = require "Main.Hud"
local Extras = require "Main.Extras"
local Race = require "Main.Race"
local Traffic = require "Main.Traffic"
local Keys = require "Main.Keys"
local TourStops = require "Main.TourStops"
local Playback = require "Main.Playback"

function Main()
    print_log("Main.lua Main", Game.title())
    Game.start()
    City.show()
    CityMap.start()
    SeaMap.start()
    Hud.show()
    Extras.show()
    Race.start()
    Traffic.show()
    -- A chat line shows as it arrives; on a tour it waits for its stop, so
    -- the pictures before it do not depend on how fast the servers answer.
    if not Tour.active then Session.onChatLine = Hud.showChat end
    Playback.start()
    Session.start()
    Media.start()
    Keys.start()
    -- Last: every field has added its stops by now.
    TourStops.start()
end

function OnApplicationFocus(focused)
    print_log("OnApplicationFocus", focused)
end

function OnApplicationPause(paused)
    print_log("OnApplicationPause", paused)
end

function OnApplicationQuit()
    print_log("OnApplicationQuit after", FrameTime.frame, "frames")
end
