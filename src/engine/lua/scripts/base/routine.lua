-- Script routines that wait on engine frames. Each runs as a coroutine that
-- the native host resumes; the wait helpers yield what to wait for.
local create, yield = coroutine.create, coroutine.yield

---Starts fn(...) as a routine at once; it may wait with the Wait... functions. Returns it for StopRoutine.
---@param fn function
---@param ... any
---@return thread
function StartRoutine(fn, ...)
    assert(type(fn) == "function", "StartRoutine expects a function")
    assert(RoutineHost, "script routines are not registered with a host")
    local co = create(fn)
    RoutineHost.Start(co, ...)
    return co
end

---Inside a routine: waits n frames (1 when omitted).
---@param n integer?
function WaitFrames(n)
    yield("frames", n or 1)
end

---Inside a routine: waits until the next frame.
function WaitFrameEnd()
    yield("frames", 1)
end

---Inside a routine: waits scaled game seconds.
---@param seconds number
function WaitSeconds(seconds)
    yield("seconds", seconds)
end

---Inside a routine: waits until a pending operation (a bundle load, a request) is done.
---@param operation PendingOperation
function WaitDone(operation)
    yield("operation", operation)
end

---Stops a routine started by StartRoutine (nil is ignored).
---@param co thread?
function StopRoutine(co)
    if co then RoutineHost.Stop(co) end
end
