-- Helpers around the just-in-time compiler.
JitHelper = {}

function JitHelper.Enabled()
    return jit ~= nil and jit.status() == true
end

function JitHelper.SetEnabled(on)
    if not jit then return end
    if on then jit.on() else jit.off() end
end

-- Keeps a hot function interpreted (useful around native callbacks).
function JitHelper.Interpret(fn)
    if jit then jit.off(fn, true) end
    return fn
end

function JitHelper.Version()
    return jit and jit.version or _VERSION
end
