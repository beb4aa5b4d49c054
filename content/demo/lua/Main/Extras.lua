-- The demo's second panel, next to the first: the UI extensions. A stacking
-- list of three tags, a carousel of a dozen tiles, a scratch card over a
-- prize, the map's home building in a model holder and a chat line with
-- emoji pictures. It belongs to the street: it
-- closes as the city map comes up, so the map's taps reach the map.

local TourStops = require "Main.TourStops"

local Extras = {}
local kCloseAfter = 2.4  -- seconds; the city map shows at 2.5

local kWidth, kHeight = 600, 190
local kBelowHud, kRightOfHud = 236, 350

-- Under the first panel when the screen has room for it above the street's
-- road, else right of it, made small enough to fit.
local function place(panel)
    local screen = UiStage.current.size
    if screen.y >= kBelowHud + kHeight + 110 then
        panel.position = Vector2(24, kBelowHud)
    else
        local scale = math.min(1, math.max(0.1, (screen.x - kRightOfHud - 4) / kWidth))
        panel.position = Vector2(kRightOfHud, 24)
        panel.scale = Vector2(scale, scale)
    end
end

function Extras.show()
    if Extras.panel then return end
    ExUIPackage.AddPackage("emoji")
    ExList.Bind("ui://Demo/StackList")
    SweepList.Bind("ui://Demo/Carousel")
    ExDrawImage.Bind("ui://Demo/ScratchCard")
    Ex3DHolder.Bind("ui://Demo/ModelBox")
    local panel = ExUIPackage.CreateObject("Demo", "ExtPanel")
    if not panel then
        print_log("Extras: the Demo UI package has no ExtPanel")
        return
    end
    place(panel)
    UiStage.current:AddChild(panel)

    local stack = ExList.Take(panel:GetChild("stack"))
    stack:SetBound(4, 4, 4, 4)
    for _ = 1, 3 do stack:Insert(UiPackages.CreateObject("ui://Demo/Tag")) end

    local sweep = SweepList.Take(panel:GetChild("sweep"))
    sweep.ItemWidth = 70
    sweep:Layout()
    for i = 0, 11 do sweep:AddItemFromPool("ui://Demo/Tile").tag = i end
    sweep:MoveItem()

    local card = ExDrawImage.Take(panel:GetChild("scratch"))
    card.iconLoader.size = Vector2(120, 60)
    card.icon = "ui://Demo/ticket"
    -- A brush a quarter of the card's height wide, so a finger's stroke wipes
    -- a band rather than a row of dots.
    local brush = Material.New("brush/Unlit_PaintBrush")
    brush:SetFloat("_Radius", 0.25)
    card:InitMark(0.6, "", function(share)
        print_log("Extras: scratched", string.format("%.2f", share), card:isFinish())
    end, brush)
    Extras.card = card

    local holder = Ex3DHolder.Take(panel:GetChild("model"))
    holder:SetModel("demo/map@prefabs/home", Vector3(0.6, 0.6, 0.6), Vector3(0, 0, 0), false,
                    function(model) print_log("Extras: model", tostring(model ~= nil)) end)

    local chat = panel:GetChild("chat")
    EmojiParser.Use(chat)
    chat:SetEmoji(EmojiParser.AddEmojiStr(0x2700, 0x1F6FF))
    chat.text = "Hello [:1f600] street [:1f60a] " .. EmojiParser.EmojiStrToUtf32("2764")
    Extras.panel = panel
    UiStage.current:After(kCloseAfter, function()
        panel:Dispose()
        print_log("Extras closed")
    end)
    print_log("Extras shown:", stack.ItemCount, sweep.numChildren, EmojiParser.HasTag("1f600"))
end

-- A point of the scratch card's picture (fractions of it) on the screen:
-- pixels, y up as touches count.
local function onCard(u, v)
    local panel, card = Extras.panel, Extras.card
    local icon = card.iconLoader
    local scale = panel.scale
    local x = panel.position.x + scale.x * (card.position.x + icon.position.x + u * icon.size.x)
    local y = panel.position.y + scale.y * (card.position.y + icon.position.y + v * icon.size.y)
    return x, Display.height - y
end

-- A finger drags across the card's upper part in two rows, to and fro, and
-- lifts: the card wipes where it went and reports the share it has
-- scratched, which is past its threshold; the lower edge stays covered.
local kRows, kStepsPerRow = 2, 8
local function scratch()
    if not (Extras.panel and Extras.card) then return end
    Input.TouchBegan(0, onCard(0.05, 0.2))
    WaitFrames(1)
    for row = 0, kRows - 1 do
        local v = 0.2 + 0.35 * row / (kRows - 1)
        for step = 0, kStepsPerRow do
            local u = step / kStepsPerRow
            if row % 2 == 1 then u = 1 - u end
            Input.TouchMoved(0, onCard(0.05 + 0.9 * u, v))
            WaitFrames(1)
        end
    end
    Input.TouchEnded(0, onCard(0.95, 0.55))
end

-- The extensions panel with its card scratched, before it closes.
TourStops.Add{name = "scratch-card", at = 1.6, enter = scratch}

return Extras
