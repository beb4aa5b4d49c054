-- The demo's city block: a street of buildings, trees and a road from the
-- demo/city bundle (the template addressed by its source path), with a car
-- driving along the road again and again.

local TourStops = require "Main.TourStops"

local City = {}

local kRoadStart, kRoadEnd = -10, 10
local kSpeed = 3.5  -- world units per second

local function drive(car)
    local at = car.position
    local seconds = (kRoadEnd - at.x) / kSpeed
    -- The shortcut's own function runs on every update; the lap ends in OnComplete.
    Util.DOMove(car, Vector3(kRoadEnd, at.y, at.z), seconds):OnComplete(function()
        car.position = Vector3(kRoadStart, at.y, at.z)
        drive(car)
    end)
end

function City.show()
    LuaHelper.GetResManager():LoadPrefab("demo/city@city/CityBlock", function(template)
        if not template then
            print_log("City block: demo/city@city/CityBlock is missing")
            return
        end
        local block = template:Instantiate(nil)
        print_log("City block shown:", block.placement.childCount, "parts")
        drive(block.placement:Find("Car"))
    end)
end

-- The street before the map opens: its car on the road, the walkers out.
TourStops.Add{name = "street", at = 1.5}

return City
