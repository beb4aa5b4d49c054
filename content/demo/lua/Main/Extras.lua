-- The demo's second panel, next to the first: the UI extensions. A stacking
-- list of three tags, a carousel of a dozen tiles, a scratch card over a
-- prize, the map's home building in a model holder and a chat line with
-- emoji pictures. It belongs to the street: it
-- closes as the city map comes up, so the map's taps reach the map.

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
    card:InitMark(0.6, "", function(share)
        print_log("Extras: scratched", string.format("%.2f", share), card:isFinish())
    end)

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

return Extras
