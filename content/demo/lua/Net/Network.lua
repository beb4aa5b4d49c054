-- The second transport's script side: the network manager calls Start and
-- Unload, and OnSocket with each message code and its buffer; the codes are
-- passed on as the broadcast "OnSocket".
require "Net.Event"

Network = Network or {}

local kNames = {[101] = "connected", [102] = "exception", [103] = "disconnected"}

function Network.Start() print_log("Network.Start") end

function Network.Unload() print_log("Network.Unload") end

function Network.OnSocket(code, buffer)
    print_log("Network.OnSocket", code, kNames[code] or "message")
    Event.Brocast("OnSocket", code, buffer)
end

return Network
