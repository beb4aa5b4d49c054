-- The demo's scripted tour (`cityclient run --tour DIR`): every field adds its
-- stops here with TourStops.Add, and the tour visits them in the order of
-- their game time, writing one picture per stop. Without a tour nothing runs.
--
--   TourStops.Add{name = "street", at = 1.5}           -- a picture at 1.5 s
--   TourStops.Add{name = "x", at = 3, enter = f}        -- f() first, then the picture
--   TourStops.Add{name = "y", at = 4, ready = g, skip = h}
--       -- waits (game time held) until g() is true, then enter; h() returning
--       -- a text skips the stop

local TourStops = {stops = {}}

local kSettleFrames = 2  -- frames between a stop's action and its picture
local kReadyLimit = 20   -- real seconds a stop waits for what it is ready on

function TourStops.Add(stop)
    assert(type(stop.name) == "string" and type(stop.at) == "number",
        "TourStops.Add needs a name and a time (at)")
    stop.order = #TourStops.stops + 1
    TourStops.stops[#TourStops.stops + 1] = stop
end

-- Waits until the stop is ready, keeping the game still, or gives up.
local function waitReady(stop)
    local since = FrameTime.sinceStart
    while not stop.ready() do
        if FrameTime.sinceStart - since > kReadyLimit then
            print_warning("Tour: stop " .. stop.name .. " was not ready in " .. kReadyLimit .. " s")
            return
        end
        Tour.Hold()
        WaitFrames(1)
    end
end

local function visit(stop)
    local reason = stop.skip and stop.skip()
    if reason then
        print_log("Tour: stop " .. stop.name .. " skipped: " .. reason)
        return
    end
    if stop.ready then waitReady(stop) end
    if stop.enter then stop.enter() end
    WaitFrames(stop.settle or kSettleFrames)
    print_log("Tour: stop " .. stop.name)
    Tour.Shot(stop.name)
end

function TourStops.start()
    if not Tour.active then return end
    local stops = {}
    for i, stop in ipairs(TourStops.stops) do stops[i] = stop end
    table.sort(stops, function(a, b)
        if a.at ~= b.at then return a.at < b.at end
        return a.order < b.order
    end)
    print_log("Tour: " .. #stops .. " stops into " .. Tour.folder .. " from frame " .. FrameTime.frame)
    StartRoutine(function()
        for _, stop in ipairs(stops) do
            local wait = stop.at - FrameTime.elapsed
            if wait > 0 then WaitSeconds(wait) end
            visit(stop)
            WaitFrames(1)
        end
        print_log("Tour: done")
        Tour.Finish()
    end)
end

-- A finger down on a screen point (pixels, y up as Input reads them) and up
-- on the next frame, inside a routine.
function TourStops.Tap(x, y)
    Input.TouchBegan(0, x, y)
    WaitFrames(1)
    Input.TouchEnded(0, x, y)
end

return TourStops
