-- Script routines that wait on engine frames. Each runs as a coroutine that
-- the native host resumes; the wait helpers yield what to wait for.
local create, yield = coroutine.create, coroutine.yield

-- Starts fn(...) at once; returns the routine (a coroutine) for StopRoutine.
function StartRoutine(fn, ...)
    assert(type(fn) == "function", "StartRoutine expects a function")
    assert(RoutineHost, "script routines are not registered with a host")
    local co = create(fn)
    RoutineHost.Start(co, ...)
    return co
end

-- Waits n frames (1 when omitted).
function WaitFrames(n)
    yield("frames", n or 1)
end

function WaitFrameEnd()
    yield("frames", 1)
end

-- Waits scaled game seconds.
function WaitSeconds(seconds)
    yield("seconds", seconds)
end

-- Waits until a native asynchronous operation is done.
function WaitDone(operation)
    yield("operation", operation)
end

function StopRoutine(co)
    if co then RoutineHost.Stop(co) end
end
