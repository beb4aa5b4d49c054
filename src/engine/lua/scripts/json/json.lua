-- JSON through cjson; Decode returns nil and the message on bad input.
local cjson = require "cjson"
local safe = require "cjson.safe"

Json = {}
Json.null = cjson.null

function Json.Encode(value)
    return cjson.encode(value)
end

function Json.Decode(text)
    return safe.decode(text)
end
