-- JSON through cjson; Decode returns nil and the message on bad input.
local cjson = require "cjson"
local safe = require "cjson.safe"

---JSON text to and from Lua tables.
---@class Json
---@field null any The value JSON null decodes to.
Json = {}
Json.null = cjson.null

---The value as JSON text.
---@param value any
---@return string
function Json.Encode(value)
    return cjson.encode(value)
end

---The value of a JSON text; nil and the message for bad input.
---@param text string
---@return any
---@return string?
function Json.Decode(text)
    return safe.decode(text)
end
