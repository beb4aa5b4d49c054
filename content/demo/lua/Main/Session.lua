-- The demo game's conversation with its server: log in once connected, then
-- one ping and one gzipped echo, whose text is then translated like a chat
-- line; pushes arrive on the server's timer. Answers are matched to their
-- requests by call id.
require "Net.MinaClientLua"

-- onChatLine(text) is called with the translated chat line.
local Session = {started = false, pending = {}, chatLine = nil, onChatLine = nil}

local kLogin, kPing, kPong, kEcho, kError, kPush = 1, 2, 3, 4, 99, 100
local kEchoText = "hello from the city"

local function request(name, eventType, body, zip)
    local call = MinaClientLua.Send(eventType, body, zip)
    if call < 0 then
        print_warning("Session: " .. name .. " not sent, no connection")
        return
    end
    Session.pending[call] = name
    print_log("Session: " .. name .. " sent as call " .. call)
end

-- The request a reply answers; nil when it answers none of ours.
local function answered(callId)
    local name = Session.pending[callId]
    Session.pending[callId] = nil
    return name
end

local handlers = {}

handlers[kLogin] = function(callId, body)
    if answered(callId) ~= "login" or not body.ok then
        print_warning("Session: login refused")
        return
    end
    print_log("Session: logged in as " .. tostring(body.name) .. ", session " .. tostring(body.session))
    request("ping", kPing, {t = os.time()})
    request("echo", kEcho, {text = kEchoText, zip = true}, true)
end

handlers[kPong] = function(callId, body)
    if answered(callId) ~= "ping" then return print_warning("Session: pong without a ping") end
    print_log("Session: pong for call " .. callId .. ", t " .. tostring(body.t))
end

-- The echoed chat line in the player's language, through the account server's
-- translation route at CITY_ACCOUNT_SERVER (an http:// root); without it the
-- line stays as it is.
local function translateLine(text)
    local server = os.getenv("CITY_ACCOUNT_SERVER")
    local translation = LuaHelper.GetGoogleTranslationManager()
    if not server or server == "" or not translation then return end
    local language = AppConst.GetDefaultLanguage()
    translation:SetTranslateURL(server)
    translation:TranslateTextByURL(1, text, "en", language, server, function(ok, _, translated)
        if ok then
            print_log("Session: chat line in " .. language .. ": " .. translated)
            Session.chatLine = translated
            if Session.onChatLine then Session.onChatLine(translated) end
        else
            print_warning("Session: chat line not translated by " .. server)
        end
    end)
end

handlers[kEcho] = function(callId, body)
    if answered(callId) ~= "echo" then return print_warning("Session: echo without a request") end
    local same = body.text == kEchoText and "intact" or "changed"
    print_log("Session: echo for call " .. callId .. " " .. same .. ": " .. tostring(body.text))
    translateLine(tostring(body.text))
end

handlers[kPush] = function(_, body)
    print_log("Session: push " .. tostring(body.push))
end

handlers[kError] = function(callId, body)
    answered(callId)
    print_warning("Session: server error for call " .. callId .. ": " .. tostring(body.error))
end

local function onConnectStatus(connected)
    Session.pending = {}
    if connected then request("login", kLogin, {name = "demo"}) end
end

local function onNetPacket(eventType, callId, payload)
    local handler = handlers[eventType]
    if not handler then
        return print_warning("Session: unexpected event " .. eventType .. " for call " .. callId)
    end
    local body, reason = MinaClientLua.Decode(payload)
    if type(body) ~= "table" then
        return print_warning("Session: event " .. eventType .. " is not a JSON object: " .. tostring(reason))
    end
    handler(callId, body)
end

-- Listens to the connection; Main calls it before the bridge connects.
function Session.start()
    if Session.started then return end
    Session.started = true
    Event.AddListener("onConnectStatus", onConnectStatus)
    Event.AddListener("OnNetPacket", onNetPacket)
end

-- Why the chat line cannot come back here, or nil when it can.
function Session.chatUnavailable()
    local server = os.getenv("CITY_ACCOUNT_SERVER")
    if not os.getenv("CITY_GAME_SERVER") or not server or server == "" then
        return "no game and account server (CITY_GAME_SERVER, CITY_ACCOUNT_SERVER)"
    end
end

return Session
