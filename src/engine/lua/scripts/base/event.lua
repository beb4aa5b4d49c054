-- Event tables: a list of handlers called in the order they were added.
-- UpdateBeat, LateUpdateBeat and FixedUpdateBeat are driven by the engine.
---A list of handlers called in the order they were added (the beats are EventTables).
---@class EventTable
local Event = {}
Event.__index = Event

---A new, empty event table.
---@param name string
---@return EventTable
function Event.New(name)
    return setmetatable({name = name, handlers = {}}, Event)
end

---Adds a handler, called as fn(obj, ...) when obj is given; adding the same pair twice is ignored.
---@param fn function
---@param obj any?
function Event:Add(fn, obj)
    assert(type(fn) == "function", "Event:Add expects a function")
    for _, h in ipairs(self.handlers) do
        if h.fn == fn and h.obj == obj then return end
    end
    table.insert(self.handlers, {fn = fn, obj = obj})
end

---Removes a handler; one removed during a call is skipped.
---@param fn function
---@param obj any?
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

---How many handlers it has.
---@return integer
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
---Called every frame with (delta, realDelta).
---@type EventTable
UpdateBeat = Event.New("UpdateBeat")
---Called after every frame with (delta, realDelta).
---@type EventTable
LateUpdateBeat = Event.New("LateUpdateBeat")
---Called every physics step with (fixedStep).
---@type EventTable
FixedUpdateBeat = Event.New("FixedUpdateBeat")
return Event
