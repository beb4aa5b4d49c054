-- A small script-side driver over protobuf.c: table encode through the
-- writer functions chosen by type code, decode through _decode with lazy
-- defaults from an empty reader message.
local c = protobuf.c
local driver = {}
driver.__index = driver

function driver.new(schemas)
    local self = setmetatable({}, driver)
    self.env = c._env_new()
    self.gc = c._gc(self.env)
    c._env_register(self.env, schemas)
    self.defaults = {}
    self.metas = {}
    return self
end

local writers = {
    [1] = c._wmessage_integer,
    [2] = c._wmessage_real,
    [3] = function(m, k, v) c._wmessage_integer(m, k, v and 1 or 0) end,
    [4] = c._wmessage_string,
    [5] = c._wmessage_string,
    [7] = c._wmessage_int64,
    [8] = c._wmessage_int32,
    [9] = c._wmessage_string,
    [10] = c._wmessage_int52,
    [11] = c._wmessage_uint52,
}

function driver:write(m, typename, tbl)
    for k, v in pairs(tbl) do
        local code, sub = c._env_type(self.env, typename, k)
        assert(code ~= 0, k)
        local base = code % 128
        local function one(value)
            if base == 6 then
                self:write(c._wmessage_message(m, k), sub, value)
            else
                writers[base](m, k, value)
            end
        end
        if code >= 128 then
            for _, e in ipairs(v) do one(e) end
        else
            one(v)
        end
    end
end

function driver:encode(typename, tbl)
    local m = c._wmessage_new(self.env, typename)
    self:write(m, typename, tbl)
    local s = c._wmessage_buffer_string(m)
    c._wmessage_delete(m)
    return s
end

local readers = {
    [1] = c._rmessage_integer,
    [2] = c._rmessage_real,
    [3] = function(m, k, i) return c._rmessage_integer(m, k, i) ~= 0 end,
    [4] = c._rmessage_string,
    [5] = c._rmessage_string,
    [7] = c._rmessage_int64,
    [8] = c._rmessage_int32,
    [9] = c._rmessage_string,
    [10] = c._rmessage_int52,
    [11] = c._rmessage_uint52,
}

function driver:meta(typename)
    local mt = self.metas[typename]
    if mt then return mt end
    mt = {}
    mt.__index = function(t, key)
        local code, sub = c._env_type(self.env, typename, key)
        if code == 0 then error('unknown field ' .. tostring(key)) end
        if code >= 128 then return {} end
        if code == 6 then return self:decode(sub, '') end
        local d = self.defaults[typename]
        if not d then
            d = c._rmessage_new(self.env, typename, '')
            c._add_rmessage(self.gc, d)
            self.defaults[typename] = d
        end
        return readers[code](d, key, 0)
    end
    self.metas[typename] = mt
    return mt
end

function driver:decode(typename, data)
    local t = setmetatable({}, self:meta(typename))
    local ok = c._decode(self.env, function(sub, bytes)
        local v, err = self:decode(sub, bytes)
        if not v then error(err) end
        return v
    end, t, typename, data)
    if not ok then return false, c._last_error(self.env) end
    return t
end

return driver
