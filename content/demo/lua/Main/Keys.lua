-- The keyboard: F1 or ` shows and hides the diagnostics overlay; Escape or
-- Backspace is the device's Back key, which the SDK layer hands to
-- SDKClientCallback.OnBackPressed: here it hides the panel, and shows it again
-- on the next press.

local TourStops = require "Main.TourStops"
local Hud = require "Main.Hud"

local Keys = {}

local function overlay()
    if not Keys.fps then
        local holder = SceneObject("Overlay")
        Keys.fps = holder:AddComponent("Fps")
        Keys.fps.enabled = false
    end
    return Keys.fps
end

function Keys.toggleOverlay()
    local fps = overlay()
    fps.enabled = not fps.enabled
    print_log("Keys: overlay " .. (fps.enabled and "shown" or "hidden"))
end

SDKClientCallback = SDKClientCallback or {}
function SDKClientCallback.OnBackPressed()
    if not Hud.panel then return end
    Hud.panel.visible = not Hud.panel.visible
    print_log("Keys: Back pressed, panel " .. (Hud.panel.visible and "shown" or "hidden"))
end

function Keys.start()
    overlay()
    UpdateBeat:Add(function()
        if Input.GetKeyDown(KeyCode.F1) or Input.GetKeyDown(KeyCode.Backquote) then
            Keys.toggleOverlay()
        end
    end)
end

-- A key pressed as a keyboard would, released on the next frame.
local function press(key)
    Input.KeyPressed(key)
    WaitFrames(1)
    Input.KeyReleased(key)
end

-- After the race: Back hides the panel, F1 brings up the overlay.
TourStops.Add{name = "overlay", at = 30.5, enter = function()
    press(KeyCode.Escape)
    press(KeyCode.F1)
end}

return Keys
