-- The game server connection from the scripts' side: which server, connecting
-- once resources are ready, the status in the log, and JSON requests and
-- answers. The server is "host:port" in the environment variable
-- CITY_GAME_SERVER; without it the game stays offline.
require "Net.Event"
local cjson = require "cjson"

MinaClientLua = MinaClientLua or {}

local kServerVariable = "CITY_GAME_SERVER"

-- host, port of a "host:port" text; nil for anything else.
function MinaClientLua.ParseAddress(text)
    local host, port = string.match(text or "", "^%s*([^%s:]+):(%d+)%s*$")
    port = tonumber(port)
    if not host or not port or port < 1 or port > 65535 then return nil end
    return host, port
end

function MinaClientLua.Server()
    return MinaClientLua.host, MinaClientLua.port
end

-- Called by the network bridge once resources and scripts are ready.
function MinaClientLua.Init()
    local setting = os.getenv(kServerVariable)
    if not setting or setting == "" then
        print_log("MinaClientLua.Init: no game server given (" .. kServerVariable .. "=host:port)")
        return
    end
    local host, port = MinaClientLua.ParseAddress(setting)
    if not host then
        -- Not fatal: the demo plays offline, as without a server.
        print_warning("MinaClientLua.Init: " .. kServerVariable .. " is not host:port: " .. setting)
        return
    end
    MinaClientLua.host, MinaClientLua.port = host, port
    print_log("MinaClientLua.Init: connecting to " .. host .. ":" .. port)
    MinaClient.app:ConnectServer(host, port)
end

function MinaClientLua.IsConnected()
    return MinaClient.app ~= nil and MinaClient.app:NetIsConnect()
end

-- Sends `body` as a JSON text, gzipped when `zip` is true; returns the call
-- id to match against the answer's, or -1 when not connected.
function MinaClientLua.Send(eventType, body, zip)
    local client = MinaClient.app
    if not client then return -1 end
    local text = cjson.encode(body)
    if zip then return client:SendClientCallWithZip(eventType, text) end
    return client:SendClienCallByString(eventType, text)
end

-- The JSON body of a received payload; nil and the reason when it is not JSON.
function MinaClientLua.Decode(payload)
    local ok, body = pcall(cjson.decode, payload)
    if not ok then return nil, body end
    return body
end

local function onConnectStatus(connected)
    local address = tostring(MinaClientLua.host) .. ":" .. tostring(MinaClientLua.port)
    if connected then
        print_log("MinaClientLua: connected to " .. address)
    else
        print_warning("MinaClientLua: not connected to " .. address)
    end
end

Event.AddListener("onConnectStatus", onConnectStatus)

return MinaClientLua
