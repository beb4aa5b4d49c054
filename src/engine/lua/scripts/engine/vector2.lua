local sqrt = math.sqrt

---A 2D vector; + - * / and unary - work on vectors.
---@class Vector2
---@field x number Across.
---@field y number Up.
---@field length number Its length.
---@field squaredLength number Its length squared (cheaper).
---@field unit Vector2 It scaled to length 1.
---@field zero Vector2 A new (0, 0).
---@field one Vector2 A new (1, 1).
---@field up Vector2 A new (0, 1).
---@field right Vector2 A new (1, 0).
Vector2 = {}
local V = Vector2

local getters = {}
function getters.length(v) return sqrt(v.x * v.x + v.y * v.y) end
function getters.squaredLength(v) return v.x * v.x + v.y * v.y end
function getters.unit(v) return v:Normalize() end

V.__index = function(v, k)
    local m = rawget(V, k)
    if m ~= nil then return m end
    local g = getters[k]
    if g then return g(v) end
end

---A vector (0 for missing parts).
---@param x number?
---@param y number?
---@return Vector2
function V.New(x, y) return setmetatable({x = x or 0, y = y or 0}, V) end
---Its length.
---@return number
function V:Length() return getters.length(self) end
---It scaled to length 1 (zero stays zero).
---@return Vector2
function V:Normalize()
    local m = getters.length(self)
    if m < 1e-5 then return V.New(0, 0) end
    return V.New(self.x / m, self.y / m)
end
---The dot product.
---@param a Vector2
---@param b Vector2
---@return number
function V.Dot(a, b) return a.x * b.x + a.y * b.y end
---The distance between two points.
---@param a Vector2
---@param b Vector2
---@return number
function V.Distance(a, b) return (a - b):Length() end
---The point t (0 to 1) of the way from a to b.
---@param a Vector2
---@param b Vector2
---@param t number
---@return Vector2
function V.Lerp(a, b, t)
    t = math.min(math.max(t, 0), 1)
    return V.New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)
end

V.__add = function(a, b) return V.New(a.x + b.x, a.y + b.y) end
V.__sub = function(a, b) return V.New(a.x - b.x, a.y - b.y) end
V.__mul = function(a, b)
    if type(a) == "number" then return V.New(a * b.x, a * b.y) end
    return V.New(a.x * b, a.y * b)
end
V.__div = function(a, d) return V.New(a.x / d, a.y / d) end
V.__unm = function(a) return V.New(-a.x, -a.y) end
V.__eq = function(a, b) return (a - b):Length() < 1e-5 end
V.__tostring = function(v) return string.format("(%.2f, %.2f)", v.x, v.y) end

local constants = {
    zero = function() return V.New(0, 0) end,
    one = function() return V.New(1, 1) end,
    up = function() return V.New(0, 1) end,
    right = function() return V.New(1, 0) end,
}
-- Constants are fresh tables, so a script changing one cannot spoil the next.
setmetatable(V, {
    __call = function(_, x, y) return V.New(x, y) end,
    __index = function(_, k) local c = constants[k]; if c then return c() end end,
})
