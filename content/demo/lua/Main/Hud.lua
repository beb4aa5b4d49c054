-- The demo's heads-up panel over the city street: a UI package with a
-- title, an icon loader, a button, and the music and sound switches, added
-- from its bundles by name.

local Playback = require "Main.Playback"

local Hud = {clicks = 0}

local kSwitchTitles = {music = "Music", effects = "Sound"}

-- A switch button shows its state in its title and flips it when clicked.
local function bindSwitch(panel, which)
    local button = panel:GetChild(which)
    local function show()
        button.title = kSwitchTitles[which] .. (Playback.isOn(which) and " on" or " off")
    end
    show()
    button:OnClick(function()
        Playback.toggle(which)
        Playback.effect("click")
        show()
    end)
end

function Hud.show()
    if Hud.panel then return end
    ExUIPackage.AddPackage("Demo")
    if not ExUIPackage.IsLoaded("Demo") then
        print_log("Hud: the Demo UI package is missing")
        return
    end
    local panel = ExUIPackage.CreateObject("Demo", "HelloPanel")
    if not panel then return end
    panel.position = Vector2(24, 24)
    UiStage.current:AddChild(panel)
    panel:GetChild("ok"):OnClick(function()
        Hud.clicks = Hud.clicks + 1
        Playback.effect("coin")
        print_log("Hud: OK clicked", Hud.clicks)
    end)
    bindSwitch(panel, "music")
    bindSwitch(panel, "effects")
    Hud.panel = panel
    print_log("Hud shown:", panel:GetChild("title").title, panel:GetChild("icon").url)
end

return Hud
