-- The script object of the map root's touch dispatcher. The demo uses the
-- racing events and the field-ready event; the others are left unanswered.

local Race = require "Main.Race"

local MapEvents = {}
MapEvents.__index = MapEvents

function MapEvents.New(module)
    return setmetatable({}, module)
end

function MapEvents.OnSetMapFinished(_, index, kind)
    Race.OnSetMapFinished(index, kind)
end

function MapEvents.DispaterRacingEvent(_, eventType, car, param1, param2)
    Race.event(eventType, car, param1, param2)
end

return MapEvents
