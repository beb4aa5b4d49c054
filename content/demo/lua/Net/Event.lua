-- Named broadcasts: the network bridge calls Event.Brocast with the connection
-- status ("onConnectStatus", ok) and every received message ("OnNetPacket",
-- event type, call id, payload); the game adds listeners by name.
Event = Event or {listeners = {}}

local function listenersOf(name)
    local list = Event.listeners[name]
    if not list then
        list = {}
        Event.listeners[name] = list
    end
    return list
end

-- Adding the same function twice for a name keeps one listener.
function Event.AddListener(name, fn)
    assert(type(fn) == "function", "Event.AddListener expects a function")
    local list = listenersOf(name)
    for _, known in ipairs(list) do
        if known == fn then return end
    end
    list[#list + 1] = fn
end

function Event.RemoveListener(name, fn)
    local list = listenersOf(name)
    for i = #list, 1, -1 do
        if list[i] == fn then table.remove(list, i) end
    end
end

-- Calls the listeners present when the broadcast began, in the order they
-- were added; one that fails is logged and the others still run.
function Event.Brocast(name, ...)
    local snapshot = {unpack(listenersOf(name))}
    for _, fn in ipairs(snapshot) do
        local ok, err = xpcall(fn, debug.traceback, ...)
        if not ok then print_error("Event.Brocast " .. name .. ": " .. tostring(err)) end
    end
end

return Event
