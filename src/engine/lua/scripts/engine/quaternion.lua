local sqrt, sin, cos, acos, rad = math.sqrt, math.sin, math.cos, math.acos, math.rad

---A rotation; q * v turns a vector, q1 * q2 chains rotations.
---@class Quaternion
---@field x number The axis part, x.
---@field y number The axis part, y.
---@field z number The axis part, z.
---@field w number The angle part.
---@field identity Quaternion A new rotation by nothing.
Quaternion = {}
local Q = Quaternion
Q.__index = Q

---A quaternion of its parts (w 1 when missing).
---@param x number?
---@param y number?
---@param z number?
---@param w number?
---@return Quaternion
function Q.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Q) end

---The rotation of angle degrees about the axis.
---@param angle number
---@param axis Vector3
---@return Quaternion
function Q.AngleAxis(angle, axis)
    local n = axis:Normalize()
    local half = rad(angle) * 0.5
    local s = sin(half)
    return Q.New(n.x * s, n.y * s, n.z * s, cos(half))
end

---The dot product of two quaternions.
---@param a Quaternion
---@param b Quaternion
---@return number
function Q.Dot(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w end

---The same rotation with length 1.
---@return Quaternion
function Q:Normalize()
    local m = sqrt(Q.Dot(self, self))
    if m < 1e-6 then return Q.New(0, 0, 0, 1) end
    return Q.New(self.x / m, self.y / m, self.z / m, self.w / m)
end

---The rotation t (0 to 1) of the way from a to b, along the shorter arc.
---@param a Quaternion
---@param b Quaternion
---@param t number
---@return Quaternion
function Q.Lerp(a, b, t)
    t = math.min(math.max(t, 0), 1)
    local sign = Q.Dot(a, b) < 0 and -1 or 1
    return Q.New(a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
        a.z + (sign * b.z - a.z) * t, a.w + (sign * b.w - a.w) * t):Normalize()
end

---The angle in degrees between two rotations.
---@param a Quaternion
---@param b Quaternion
---@return number
function Q.Angle(a, b)
    local d = math.min(math.abs(Q.Dot(a:Normalize(), b:Normalize())), 1)
    return math.deg(2 * acos(d))
end

Q.__mul = function(a, b)
    if b.w ~= nil then
        return Q.New(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
    end
    -- Rotating a vector: q * v * q^-1.
    local v = Q.New(b.x, b.y, b.z, 0)
    local r = a * v * Q.New(-a.x, -a.y, -a.z, a.w)
    return Vector3.New(r.x, r.y, r.z)
end
Q.__eq = function(a, b) return math.abs(Q.Dot(a, b)) > 1 - 1e-6 end
Q.__tostring = function(q) return string.format("(%.3f, %.3f, %.3f, %.3f)", q.x, q.y, q.z, q.w) end

setmetatable(Q, {
    __call = function(_, x, y, z, w) return Q.New(x, y, z, w) end,
    __index = function(_, k) if k == "identity" then return Q.New(0, 0, 0, 1) end end,
})
