local sqrt = math.sqrt

---A 3D vector; + - * / and unary - work on vectors.
---@class Vector3
---@field x number Across.
---@field y number Up.
---@field z number Forward.
---@field length number Its length.
---@field squaredLength number Its length squared (cheaper).
---@field unit Vector3 It scaled to length 1.
---@field zero Vector3 A new (0, 0, 0).
---@field one Vector3 A new (1, 1, 1).
---@field up Vector3 A new (0, 1, 0).
---@field down Vector3 A new (0, -1, 0).
---@field left Vector3 A new (-1, 0, 0).
---@field right Vector3 A new (1, 0, 0).
---@field forward Vector3 A new (0, 0, 1).
---@field back Vector3 A new (0, 0, -1).
Vector3 = {}
local V = Vector3

local getters = {}
function getters.length(v) return sqrt(v.x * v.x + v.y * v.y + v.z * v.z) end
function getters.squaredLength(v) return v.x * v.x + v.y * v.y + v.z * v.z end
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
---@param z number?
---@return Vector3
function V.New(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, V) end
---Its length.
---@return number
function V:Length() return getters.length(self) end
---Its length squared.
---@return number
function V:SquaredLength() return getters.squaredLength(self) end
---It scaled to length 1 (zero stays zero).
---@return Vector3
function V:Normalize()
    local m = getters.length(self)
    if m < 1e-5 then return V.New(0, 0, 0) end
    return V.New(self.x / m, self.y / m, self.z / m)
end
---A copy.
---@return Vector3
function V:Clone() return V.New(self.x, self.y, self.z) end
---The dot product.
---@param a Vector3
---@param b Vector3
---@return number
function V.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z end
---The cross product.
---@param a Vector3
---@param b Vector3
---@return Vector3
function V.Cross(a, b)
    return V.New(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end
---The distance between two points.
---@param a Vector3
---@param b Vector3
---@return number
function V.Distance(a, b) return (a - b):Length() end
---The point t (0 to 1) of the way from a to b.
---@param a Vector3
---@param b Vector3
---@param t number
---@return Vector3
function V.Lerp(a, b, t)
    t = math.min(math.max(t, 0), 1)
    return V.New(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end

V.__add = function(a, b) return V.New(a.x + b.x, a.y + b.y, a.z + b.z) end
V.__sub = function(a, b) return V.New(a.x - b.x, a.y - b.y, a.z - b.z) end
V.__mul = function(a, b)
    if type(a) == "number" then return V.New(a * b.x, a * b.y, a * b.z) end
    return V.New(a.x * b, a.y * b, a.z * b)
end
V.__div = function(a, d) return V.New(a.x / d, a.y / d, a.z / d) end
V.__unm = function(a) return V.New(-a.x, -a.y, -a.z) end
V.__eq = function(a, b) return (a - b):SquaredLength() < 1e-10 end
V.__tostring = function(v) return string.format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z) end

local constants = {
    zero = function() return V.New(0, 0, 0) end,
    one = function() return V.New(1, 1, 1) end,
    up = function() return V.New(0, 1, 0) end,
    down = function() return V.New(0, -1, 0) end,
    left = function() return V.New(-1, 0, 0) end,
    right = function() return V.New(1, 0, 0) end,
    forward = function() return V.New(0, 0, 1) end,
    back = function() return V.New(0, 0, -1) end,
}
-- Constants are fresh tables, so a script changing one cannot spoil the next.
setmetatable(V, {
    __call = function(_, x, y, z) return V.New(x, y, z) end,
    __index = function(_, k) local c = constants[k]; if c then return c() end end,
})
