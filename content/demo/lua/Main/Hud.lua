-- The demo's heads-up panel over the city street: a UI package with a
-- title, an icon loader and a button, added from its bundles by name.

local Hud = {clicks = 0}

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
        print_log("Hud: OK clicked", Hud.clicks)
    end)
    Hud.panel = panel
    print_log("Hud shown:", panel:GetChild("title").title, panel:GetChild("icon").url)
end

return Hud
