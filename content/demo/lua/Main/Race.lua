-- The demo race: the map manager loads the race root and its road, the
-- track makes the cars, the script starts the race, steers the player's car
-- from side to side by dragging a finger across the screen (touches fed to
-- the engine's input), lights the fire and the boost for a while, logs the
-- racing events (the per-step ones once a second) and takes wrecks off the
-- road. The first driver over the finish line, or the player's wreck, ends it:
-- the race stops where it is under the result, and the road is cleared later.

local TourStops = require "Main.TourStops"

local Race = {running = false, steps = 0, finished = nil}

local kRoot = "demo/race@race/RaceRoot"
local kRoad = "demo/race@race/Road"
local kCars = "demo/race@race/"
local kFire = "demo/race@race/Fire"

local kPlayer, kRival, kTraffic, kObstacle, kPickup, kFinish = 0, 1, 2, 3, 4, 6
local kPerStep = {[0] = true, [3] = true, [6] = true, [10] = true, [11] = true}

local names = {}
for name, value in pairs(RacingEventType) do
    if type(value) == "number" then names[value] = name end
end

local function at(x, y) return {x = x, y = y, z = 0} end

local function show(value)
    if type(value) == "number" then return string.format("%.3f", value) end
    if value == nil then return "nil" end
    return value.name
end

-- The map manager on the map root shows the race; it calls back through
-- OnSetMapFinished once the road is down and the racing camera is on.
function Race.load(mapMgr)
    print_log("race: loading", kRoot)
    mapMgr:LoadRacingMap(kRoot, kRoad)
end

-- In the demo run the race follows the city map and the sea voyage, this many
-- seconds in.
local kStartSeconds = 16.5

function Race.start()
    local started = false
    UpdateBeat:Add(function()
        if started or FrameTime.elapsed < kStartSeconds then return end
        started = true
        local root = SceneObject.Find("mapMgr")
        local mapMgr = root and root:GetComponent("MapMgr")
        if mapMgr then Race.load(mapMgr) else print_log("race: no map manager on /mapMgr") end
    end)
end

-- The finger's point on screen for a step: a slow weave across a fifth of
-- the screen's width around its middle, low on the screen.
local function finger(step)
    local swing = Display.width * 0.2
    return Display.width * 0.5 + swing * math.sin(step * 0.03), Display.height * 0.2
end

local function makeCars(track)
    -- baseId, template, type, start, top km/h, seconds per 100 km/h, hp,
    -- mass, harm, direction, approach speed, approach distance
    track:LoadCar(1, kCars .. "PlayerCar", kPlayer, at(0, 2), 420, 1.5, 200, 100, 0, 0, 0, 0)
    track:LoadCar(2, kCars .. "RivalCar", kRival, at(-3, 2), 400, 2, 100, 100, 0, 0, 0, 0)
    for i = 0, 5 do
        local lane = (i % 3 - 1) * 3
        track:LoadCar(10 + i, kCars .. "TrafficCar", kTraffic, at(lane, 14 + i * 7), 160 + i * 10,
            1, 30, 100, 5 + i, 0, 1.5, 6)
    end
    track:LoadCar(20, kCars .. "TrafficCar", kTraffic, at(3, 70), 120, 1, 30, 120, 20, 1, 0, 0)
    track:LoadCar(30, kCars .. "ObstacleCar", kObstacle, at(-1.5, 40), 0, 1, 50, 300, 15, 0, 0, 0)
    track:LoadCar(40, kCars .. "Pickup", kPickup, at(1.5, 25), 0, 1, 1, 1, 0, 0, 0, 0)
    track:LoadCar(50, kCars .. "FinishLine", kFinish, at(0, 140), 0, 1, 1, 1, 0, 0, 0, 0)
end

function Race.OnSetMapFinished(index, kind)
    if kind ~= 2 then return end
    local track = TrackMgr.inst
    if not track then return end
    print_log("race: road ready", index, kind, "view height",
        string.format("%.3f", track.screenViewHeight))
    makeCars(track)
    track.fixedUpdateExFunc = true
    track.hasStart = true
    Race.running, Race.steps, Race.finished = true, 0, nil
    Input.TouchBegan(0, finger(0))
end

-- Each step the finger moves on (the car follows from the next frame); fire
-- for a second, then a boost.
local function drive(car)
    Race.steps = Race.steps + 1
    Input.TouchMoved(0, finger(Race.steps))
    car.isFire = Race.steps > 100 and Race.steps <= 150
    car.isExpedite = Race.steps > 250 and Race.steps <= 300
end

-- The result line over the road, in the middle of the screen.
local kResultColor = Color(1, 0.82, 0.12, 1)
local kResultSize = 40
local kResultSeconds = 4  -- the finish stays on the road this long

local function showResult(text)
    local result = UiTextField.New()
    result.fontSize = kResultSize
    result.color = kResultColor
    result.singleLine = true
    result.align = 1  -- centred
    result.size = Vector2(Display.width, kResultSize * 1.5)
    result.position = Vector2(0, Display.height * 0.4)
    result.text = text
    UiStage.current:AddChild(result)
    return result
end

local kWinners = {[kPlayer] = "You win!", [kRival] = "The rival wins"}
local kWrecks = {[kPlayer] = "Your car is wrecked", [kRival] = "The rival is wrecked"}

-- The race stops where it ended: the cars and the line stay on the road
-- under the result for a while, then the road is cleared for the next race.
local function finish(car, crossed)
    local track = TrackMgr.inst
    Race.running, Race.finished = false, car.name
    print_log("race over:", car.name, crossed and "crossed the finish line" or "was wrecked",
        "after", Race.steps, "steps")
    Input.TouchEnded(0, finger(Race.steps))
    if not track then return end
    track.hasStart, track.speed = false, 0
    local result = showResult((crossed and kWinners or kWrecks)[car.carType])
    StartRoutine(function()
        WaitSeconds(kResultSeconds)
        result:Dispose()
        local live = TrackMgr.inst
        if not live then return end
        live:ClearAllCar()
        live:ResetPos()
        print_log("race: road cleared")
    end)
end

function Race.event(eventType, car, param1, param2)
    if not Race.running then return end
    if eventType == -4 then
        if car.carType == kPlayer then drive(car) end
        return
    end
    if not kPerStep[eventType] or Race.steps % 50 == 0 then
        print_log("race:", names[eventType] or eventType, car.name, show(param1), show(param2))
    end
    if eventType == 7 and car.carType ~= kPlayer then
        -- A wreck burns for half a second, then the script takes it off the road.
        car:PlayEffect(kFire, 0.5, nil)
        Object.Destroy(car.sceneObject, 0.5)
    end
    -- Every car touching the line hears of it; only the two drivers finish.
    if eventType == 5 and (car.carType == kPlayer or car.carType == kRival) then
        finish(car, param2 == 1)
    end
end

-- The race under way, and its end once the first car is over the line.
TourStops.Add{name = "race", at = kStartSeconds + 4}
TourStops.Add{name = "race-finish", at = kStartSeconds + 13.4,
    skip = function()
        if not Race.finished then return "the race has not finished" end
    end}

return Race
