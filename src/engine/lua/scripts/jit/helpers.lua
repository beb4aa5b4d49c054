-- Helpers around the just-in-time compiler.
---Switches for LuaJIT's just-in-time compiler.
---@class JitHelper
JitHelper = {}

---True when the compiler is on.
---@return boolean
function JitHelper.Enabled()
    return jit ~= nil and jit.status() == true
end

---Turns the compiler on or off.
---@param on boolean
function JitHelper.SetEnabled(on)
    if not jit then return end
    if on then jit.on() else jit.off() end
end

---Keeps a function interpreted (useful around native callbacks); returns it.
---@param fn function
---@return function
function JitHelper.Interpret(fn)
    if jit then jit.off(fn, true) end
    return fn
end

---The LuaJIT version text.
---@return string
function JitHelper.Version()
    return jit and jit.version or _VERSION
end
