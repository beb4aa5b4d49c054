-- Script routines that wait on engine frames. Each runs as a coroutine that
-- the native host resumes; the wait helpers yield what to wait for.
local create, yield = coroutine.create, coroutine.yield

-- Starts fn(...) at once; returns the routine (a coroutine) for StopCoroutine.
function StartCoroutine(fn, ...)
    assert(type(fn) == "function", "StartCoroutine expects a function")
    assert(RoutineHost, "script routines are not registered with a host")
    local co = create(fn)
    RoutineHost.Start(co, ...)
    return co
end

-- Waits n frames (1 when omitted).
function WaitForFrames(n)
    yield("frames", n or 1)
end

function WaitForEndOfFrame()
    yield("frames", 1)
end

-- Waits scaled game seconds.
function WaitForSeconds(seconds)
    yield("seconds", seconds)
end

-- Waits until a native asynchronous operation is done.
function WaitUntilDone(operation)
    yield("operation", operation)
end

function StopCoroutine(co)
    if co then RoutineHost.Stop(co) end
end
