-- Event tables: a list of handlers called in the order they were added.
-- UpdateBeat, LateUpdateBeat and FixedUpdateBeat are driven by the engine.
local Event = {}
Event.__index = Event

function Event.New(name)
    return setmetatable({name = name, handlers = {}}, Event)
end

-- Adds fn (called as fn(obj, ...) when obj is given). Adding twice is ignored.
function Event:Add(fn, obj)
    assert(type(fn) == "function", "Event:Add expects a function")
    for _, h in ipairs(self.handlers) do
        if h.fn == fn and h.obj == obj then return end
    end
    table.insert(self.handlers, {fn = fn, obj = obj})
end

function Event:Remove(fn, obj)
    local handlers = self.handlers
    for i = #handlers, 1, -1 do
        local h = handlers[i]
        if h.fn == fn and h.obj == obj then
            h.removed = true
            table.remove(handlers, i)
        end
    end
end

function Event:Count() return #self.handlers end

-- Calls every handler present when the call began; one removed meanwhile is skipped.
function Event:__call(...)
    local snapshot = {unpack(self.handlers)}
    for _, h in ipairs(snapshot) do
        if not h.removed then
            if h.obj ~= nil then h.fn(h.obj, ...) else h.fn(...) end
        end
    end
end

EventTable = Event
UpdateBeat = Event.New("UpdateBeat")
LateUpdateBeat = Event.New("LateUpdateBeat")
FixedUpdateBeat = Event.New("FixedUpdateBeat")
return Event
