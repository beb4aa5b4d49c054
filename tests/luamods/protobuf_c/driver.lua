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

-- type code -> pattern storage and value code; enums travel as ids
local pattern_kinds = {
    [1] = { '%d', 'i' }, [2] = { '%F', 'r' }, [3] = { '%b', 'b' }, [4] = { '%d', 'i' },
    [5] = { '%s', 's' }, [6] = { '%s', 'm' }, [7] = { '%D', 'x' }, [8] = { '%d', 'p' },
    [9] = { '%s', 's' }, [10] = { '%D', 'd' }, [11] = { '%D', 'u' },
}

-- "Type f1 f2 ..." -> pattern handle, value codes, size token
function driver:pattern(spec)
    local words = {}
    for w in spec:gmatch('%S+') do words[#words + 1] = w end
    local typename = table.remove(words, 1)
    local format, codes = {}, {}
    for _, name in ipairs(words) do
        local code = c._env_type(self.env, typename, name)
        local kind = assert(pattern_kinds[code % 128], name)
        if code >= 128 then
            format[#format + 1] = name .. ' %a'
            codes[#codes + 1] = kind[2]:upper()
        else
            format[#format + 1] = name .. ' ' .. kind[1]
            codes[#codes + 1] = kind[2]
        end
    end
    local p = assert(c._pattern_new(self.env, typename, '@' .. table.concat(format, ' ')))
    c._add_pattern(self.gc, p)
    local fmt = table.concat(codes)
    return p, fmt, c._pattern_size(fmt)
end

function driver:pack(spec, ...)
    local p, fmt, size = self:pattern(spec)
    return c._pattern_pack(p, fmt, size, ...)
end

function driver:unpack(spec, data)
    local p, fmt, size = self:pattern(spec)
    return c._pattern_unpack(p, fmt, size, data)
end

return driver
