---A colour of red, green, blue and alpha from 0 to 1; + - * work on colours.
---@class Color
---@field r number Red.
---@field g number Green.
---@field b number Blue.
---@field a number Alpha (1 opaque).
---@field white Color A new white.
---@field black Color A new black.
---@field red Color A new red.
---@field green Color A new green.
---@field blue Color A new blue.
---@field clear Color A new transparent black.
Color = {}
local C = Color
C.__index = C

---A colour (0 for missing channels, alpha 1).
---@param r number?
---@param g number?
---@param b number?
---@param a number?
---@return Color
function C.New(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, C) end
---The colour t (0 to 1) of the way from x to y.
---@param x Color
---@param y Color
---@param t number
---@return Color
function C.Lerp(x, y, t)
    t = math.min(math.max(t, 0), 1)
    return C.New(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
        x.a + (y.a - x.a) * t)
end

C.__add = function(x, y) return C.New(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a) end
C.__sub = function(x, y) return C.New(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a) end
C.__mul = function(x, y)
    if type(x) == "number" then x, y = y, x end
    if type(y) == "number" then return C.New(x.r * y, x.g * y, x.b * y, x.a * y) end
    return C.New(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a)
end
C.__eq = function(x, y) return x.r == y.r and x.g == y.g and x.b == y.b and x.a == y.a end
C.__tostring = function(c) return string.format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

local constants = {
    white = {1, 1, 1, 1}, black = {0, 0, 0, 1}, red = {1, 0, 0, 1}, green = {0, 1, 0, 1},
    blue = {0, 0, 1, 1}, clear = {0, 0, 0, 0},
}
setmetatable(C, {
    __call = function(_, r, g, b, a) return C.New(r, g, b, a) end,
    __index = function(_, k) local c = constants[k]; if c then return C.New(unpack(c)) end end,
})
