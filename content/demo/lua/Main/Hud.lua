-- The demo's heads-up panel over the city street: a UI package with a
-- title, an icon loader, a button and the music and sound switches, added
-- from its bundles by name, and a chat line along the bottom of the screen.

local TourStops = require "Main.TourStops"
local Session = require "Main.Session"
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

local kChatColor = Color(1, 0.88, 0.3, 1)
local kChatSize = 28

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
    local title = panel:GetChild("title")
    panel:GetChild("ok"):OnClick(function()
        Hud.clicks = Hud.clicks + 1
        title.title = "City Street: " .. Hud.clicks .. " OK"
        Playback.effect("coin")
        print_log("Hud: OK clicked", Hud.clicks)
    end)
    bindSwitch(panel, "music")
    bindSwitch(panel, "effects")
    Hud.panel = panel
    print_log("Hud shown:", title.title, panel:GetChild("icon").url)
end

-- Shows a chat line (already in the player's language) along the bottom.
function Hud.showChat(text)
    if not Hud.chat then
        local chat = UiTextField.New()
        chat.fontSize = kChatSize
        chat.color = kChatColor
        chat.singleLine = true
        chat.position = Vector2(24, Display.height - kChatSize * 2)
        chat.size = Vector2(Display.width - 48, kChatSize * 1.5)
        UiStage.current:AddChild(chat)
        Hud.chat = chat
    end
    Hud.chat.text = text
    print_log("Hud: chat line shown")
end

-- The panel after a tap on its OK button, which counts the click in the title.
TourStops.Add{name = "ui-panel", at = 6.6, enter = function()
    local ok = Hud.panel and Hud.panel:GetChild("ok")
    if not ok then return end
    -- The button's middle in stage pixels (y down); touches count y up.
    local x = Hud.panel.position.x + ok.position.x + ok.size.x / 2
    local y = Hud.panel.position.y + ok.position.y + ok.size.y / 2
    TourStops.Tap(x, Display.height - y)
end}

-- The translated chat line on screen; the tour holds the game still until it
-- has come back from both servers, then shows it.
TourStops.Add{name = "chat", at = 7.2,
    skip = Session.chatUnavailable,
    ready = function() return Session.chatLine ~= nil end,
    enter = function() Hud.showChat(Session.chatLine) end}

return Hud
