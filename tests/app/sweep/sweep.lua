-- Calls every bound member the API dump lists with hostile arguments: wrong
-- types, no self, the wrong self, destroyed objects, huge, negative, NaN and
-- infinite numbers, long strings, deep tables. Every call runs under pcall;
-- what is checked is that the process survives and exits normally.
--
-- cityclient script --frames N sweep.lua API_DUMP PROGRESS_FILE
-- Each call's label goes to PROGRESS_FILE before the call, so the last line
-- names the call a crash happened in. The argument combinations are sampled
-- with a fixed seed per member: every run makes the same calls.

local dumpFile, progressFile = arg[1], arg[2]
assert(dumpFile and progressFile, "usage: sweep.lua API_DUMP PROGRESS_FILE")

-- ---- the class list -------------------------------------------------------

-- Splits "(a, map<string, b>, c?)" at its top-level commas.
local function parameters(signature)
    local inner = signature:match("^%((.*)%)")
    local list, depth, current = {}, 0, ""
    for ch in (inner or ""):gmatch(".") do
        if ch == "<" or ch == "(" then depth = depth + 1 end
        if ch == ">" or ch == ")" then depth = depth - 1 end
        if ch == "," and depth == 0 then
            list[#list + 1] = current:match("^%s*(.-)%s*$")
            current = ""
        else
            current = current .. ch
        end
    end
    current = current:match("^%s*(.-)%s*$")
    if current ~= "" then list[#list + 1] = current end
    return list
end

local classes, order = {}, {}
do
    local current
    for line in io.lines(dumpFile) do
        local name, base = line:match("^class ([%w_%.]+) : ([%w_%.]+)")
        if not name then name = line:match("^class ([%w_%.]+)") end
        if name then
            current = {name = name, base = base, members = {}}
            classes[name] = current
            order[#order + 1] = current
        elseif current then
            local prefix = current.name:gsub("%.", "%%.")
            local function add(kind, member, rest)
                current.members[#current.members + 1] = {kind = kind, name = member, rest = rest}
            end
            local kind, member, rest
            member, rest = line:match("^  constructor " .. prefix .. "%.(New)(%b())")
            if member then add("constructor", member, parameters(rest)) end
            member, rest = line:match("^  method " .. prefix .. ":([%w_]+)(%b())")
            if member then add("method", member, parameters(rest)) end
            member, rest = line:match("^  static " .. prefix .. "%.([%w_]+)(%b())")
            if member then add("static", member, parameters(rest)) end
            kind, member, rest = line:match("^  (static property) " .. prefix .. "%.([%w_]+): (.*)$")
            if not kind then
                kind, member, rest = line:match("^  (property) " .. prefix .. "%.([%w_]+): (.*)$")
            end
            if kind then
                add(kind, member, {type = rest:match("^(.-) %("), writable = rest:find("read/write") ~= nil})
            end
        end
    end
end

local function derivesFrom(cls, ancestor)
    while cls do
        if cls.name == ancestor then return true end
        cls = classes[cls.base]
    end
    return false
end

local function classTable(fullName)
    local t = _G
    for part in fullName:gmatch("[^%.]+") do
        t = type(t) == "table" and rawget(t, part) or nil
    end
    return t
end

-- ---- deterministic choices ------------------------------------------------

local seed = 20261225
local function pick(n)
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed % n + 1
end

-- Each member's samples start from its own label, so a class added to the
-- listing does not change the calls every later member gets.
local function reseed(label)
    seed = 20261225
    for i = 1, #label do seed = (seed * 31 + label:byte(i)) % 2147483648 end
end

-- ---- instances ------------------------------------------------------------

local instances = {}  -- class name -> list of live objects
local hostName = "ScriptHost"

local function className(value)
    if type(value) ~= "userdata" then return nil end
    local mt = getmetatable(value)
    return type(mt) == "table" and rawget(mt, "__name") or nil
end

-- The run's own host is never handed to a call: destroying it ends the run.
local function isHostObject(value)
    local ok, name = pcall(function()
        local object = value.sceneObject or value
        local top = object.placement
        while top and top.parent do top = top.parent end
        return top and top.sceneObject.name
    end)
    return ok and name == hostName
end

local function keep(value)
    local name = className(value)
    if not name or IsNull(value) then return end
    local list = instances[name] or {}
    instances[name] = list
    if #list >= 3 then return end
    for _, known in ipairs(list) do
        if rawequal(known, value) then return end
    end
    if isHostObject(value) then return end
    list[#list + 1] = value
end

-- A live instance of `name` or of a class derived from it.
local function instanceOf(name)
    local function live(list)
        for i = #list, 1, -1 do
            if IsNull(list[i]) then table.remove(list, i) end
        end
        return list[1]
    end
    local found = instances[name] and live(instances[name])
    if found then return found end
    for _, cls in ipairs(order) do
        if cls.name ~= name and derivesFrom(cls, name) and instances[cls.name] then
            found = live(instances[cls.name])
            if found then return found end
        end
    end
    return nil
end

-- Keeps every object among the arguments, in lists too.
local function harvest(...)
    for i = 1, select("#", ...) do
        local value = select(i, ...)
        if type(value) == "table" then
            for _, element in pairs(value) do keep(element) end
        else
            keep(value)
        end
    end
end

local function scratchObject(label)
    return SceneObject.New("sweep " .. label)
end

-- Builders for classes whose instances come from managers or other objects.
local builders = {
    SceneObject = function() return scratchObject("object") end,
    Placement = function() return scratchObject("placement").placement end,
    Tween = function()
        return Util.DOMove(scratchObject("tween").placement, Vector3.New(1, 2, 3), 1)
    end,
    RenderTarget = function() return RenderTarget.Borrow(4, 4) end,
    GameObjectPool = function()
        local pools = scratchObject("pools"):AddComponent("ObjectPoolManager")
        return pools:CreatePool("sweep", 1, 2, scratchObject("pooled"))
    end,
    Material = function() return Material.New("Sprites/Default") end,
    TimerInfo = function() return TimerInfo.New("sweep", {TimerUpdate = function() end}) end,
    MinaClient = function() return MinaClient.app end,
    -- The test puts bundles in the data folder and a template in the package folder.
    AssetBundle = function() return Util.LoadABFromFile("demo/city") end,
    ObjectTemplate = function()
        return scratchObject("resources"):AddComponent("ResourceManager"):Load("sweep")
    end,
}

local function build(cls)
    if builders[cls.name] then
        local ok, made = pcall(builders[cls.name])
        if ok then keep(made) end
    end
    if derivesFrom(cls, "Component") and not instanceOf(cls.name) then
        local ok, made = pcall(function()
            return scratchObject(cls.name):AddComponent(cls.name)
        end)
        if ok then keep(made) end
    end
end

-- ---- argument values ------------------------------------------------------

local function deepTable(depth)
    local top = {}
    local at = top
    for _ = 1, depth do
        at[1] = {}
        at = at[1]
    end
    return top
end

local function bigArray(n)
    local t = {}
    for i = 1, n do t[i] = i end
    return t
end

local trap = setmetatable({}, {
    __index = function() error("trap __index") end,
    __newindex = function() error("trap __newindex") end,
    __len = function() error("trap __len") end,
})

-- True while a member called by the sweep runs. A member may keep the
-- raising callback and call it in a later frame (timers, downloads, web
-- answers); raised there it would be an unhandled error of the run, whatever
-- the member did, so late calls answer quietly and are only counted.
local inCall, lateCalls = false, 0
local function raising()
    if inCall then error("hostile callback") end
    lateCalls = lateCalls + 1
end

local destroyed = scratchObject("destroyed")
Object.DestroyNow(destroyed)
local stranger = StringList and StringList.New() or {}

-- Every value in this list is tried at each position; nil is index 1.
local hostile = {
    n = 0,
    nil, false, true, 0, -1, 0.5, 2 ^ 31, -2 ^ 31 - 1, 2 ^ 53, -2 ^ 63, 1e9, 1e308, -1e308,
    1 / 0, -1 / 0, 0 / 0, "", "%s%n%d", "nul\0byte", string.rep("x", 65536), {}, deepTable(2000),
    bigArray(20000), trap, raising, coroutine.create(function() end),
    destroyed, stranger, Vector3 and Vector3.New(0 / 0, 1 / 0, -1 / 0), Vector2 and Vector2.New(1e308, -1e308),
}
hostile.n = 30

local plausibleByType = {
    int = function() return 1 end,
    long = function() return 1 end,
    float = function() return 0.5 end,
    double = function() return 0.5 end,
    bool = function() return true end,
    string = function() return "sweep" end,
    bytes = function() return "sweep" end,
    Vector2 = function() return Vector2.New(1, 1) end,
    Vector3 = function() return Vector3.New(1, 1, 1) end,
    Color = function() return Color.New(1, 1, 1, 1) end,
    Quaternion = function() return Quaternion.New(0, 0, 0, 1) end,
    -- Callbacks keep what they are given: objects that only reach scripts
    -- that way (loaded assets, notifications) are swept on a later frame.
    ["engine::lua::LuaFunction"] = function() return harvest end,
    ["engine::lua::LuaTable"] = function() return {} end,
    ["engine::lua::Value"] = function() return 1 end,
}

local function plausible(typeName)
    typeName = typeName:gsub("%?$", "")
    local element = typeName:match("^(.*)%[%]$")
    if element then return {plausible(element)} end
    local mapped = typeName:match("^map<string, (.*)>$")
    if mapped then return {sweep = plausible(mapped)} end
    if plausibleByType[typeName] then return plausibleByType[typeName]() end
    if classes[typeName] then return instanceOf(typeName) end
    return nil
end

-- ---- calls ----------------------------------------------------------------

local progress = assert(io.open(progressFile, "w"))
local calls, survived = 0, 0

local function attempt(label, f, ...)
    calls = calls + 1
    progress:write(label, "\n")
    progress:flush()
    inCall = true
    local results = {n = select("#", ...), pcall(f, ...)}
    inCall = false
    if results[1] then
        survived = survived + 1
        for i = 2, #results do keep(results[i]) end
        if type(results[2]) == "table" then
            for _, v in pairs(results[2]) do keep(v) end
        end
    end
end

local function callWith(label, f, args, count)
    attempt(label, f, unpack(args, 1, count))
end

-- Calls f with plausible arguments, then each position replaced by every
-- hostile value, then a few rows of hostile values only, then too many and
-- too few arguments. `first` is the self value or nil for functions.
local function sweepCallable(label, f, params, self)
    local lead = self and 1 or 0
    local function baseArgs()
        local args = {}
        if self then args[1] = self end
        for i, typeName in ipairs(params) do args[lead + i] = plausible(typeName) end
        return args
    end
    local count = lead + #params
    callWith(label .. " plausible", f, baseArgs(), count)
    for i = 1, #params do
        for h = 1, hostile.n do
            local args = baseArgs()
            args[lead + i] = hostile[h]
            callWith(label .. " arg" .. i .. " hostile" .. h, f, args, count)
        end
    end
    reseed(label)
    for row = 1, 4 do
        local args = baseArgs()
        for i = 1, #params do args[lead + i] = hostile[pick(hostile.n)] end
        callWith(label .. " row" .. row, f, args, count)
    end
    local extra = baseArgs()
    for i = 1, 3 do extra[count + i] = hostile[pick(hostile.n)] end
    callWith(label .. " extra", f, extra, count + 3)
    callWith(label .. " none", f, {}, 0)
end

-- An instance of the class itself, destroyed (engine objects only).
local function destroyedOf(cls)
    local spare = {}
    local saved = instances[cls.name]
    instances[cls.name] = spare
    build(cls)
    instances[cls.name] = saved
    local made = spare[1]
    if made and pcall(Object.DestroyNow, made) and IsNull(made) then return made end
    return destroyed
end

local function wrongSelves(cls)
    local other = instanceOf(cls.name == "Material" and "StringList" or "Material") or stranger
    return {{"noself", nil}, {"destroyed", destroyed}, {"own destroyed", destroyedOf(cls)},
            {"stranger", other}, {"number", 1}, {"table", {}}, {"trap", trap}}
end

local function sweepMember(cls, member)
    local label = cls.name .. "." .. member.name .. " " .. member.kind
    local statics = classTable(cls.name)
    if member.kind == "constructor" or member.kind == "static" then
        local f = statics and rawget(statics, member.name)
        if type(f) == "function" then sweepCallable(label, f, member.rest, nil) end
    elseif member.kind == "static property" then
        attempt(label .. " get", function() return statics[member.name] end)
        for h = 1, hostile.n do
            attempt(label .. " set hostile" .. h, function(v) statics[member.name] = v end, hostile[h])
        end
    elseif member.kind == "method" then
        local self = instanceOf(cls.name)
        if not self then return false end
        local f = self[member.name]
        if type(f) ~= "function" then return false end
        sweepCallable(label, f, member.rest, self)
        for _, wrong in ipairs(wrongSelves(cls)) do
            local args = {wrong[2]}
            for i, typeName in ipairs(member.rest) do args[1 + i] = plausible(typeName) end
            callWith(label .. " " .. wrong[1], f, args, 1 + #member.rest)
        end
    elseif member.kind == "property" then
        local self = instanceOf(cls.name)
        if not self then return false end
        local mt = getmetatable(self)
        attempt(label .. " get", function() return self[member.name] end)
        for _, wrong in ipairs(wrongSelves(cls)) do
            if type(mt.__index) == "function" then
                attempt(label .. " get " .. wrong[1], mt.__index, wrong[2], member.name)
            end
            attempt(label .. " set " .. wrong[1], mt.__newindex, wrong[2], member.name,
                    plausible(member.rest.type))
        end
        for h = 1, hostile.n do
            attempt(label .. " set hostile" .. h, function(v) self[member.name] = v end, hostile[h])
        end
        attempt(label .. " set plausible", function(v) self[member.name] = v end,
                plausible(member.rest.type))
    end
    return true
end

-- Every class first, so members of a base class find derived instances.
for _, cls in ipairs(order) do build(cls) end

-- Sweeps the given members (all when none); returns those that had no
-- instance to be called on.
local function sweepAll(only)
    local missed = {}
    for _, cls in ipairs(order) do
        for _, member in ipairs(cls.members) do
            local key = cls.name .. "." .. member.name
            if not only or only[key] then
                -- Objects the previous members destroyed are built again.
                if not instanceOf(cls.name) then build(cls) end
                if not sweepMember(cls, member) then missed[key] = true end
            end
        end
    end
    return missed
end

-- Classes the binder holds; the listing adds the base scripts' own classes.
local native = {}
for _, name in ipairs(BindingRegistry.Classes()) do native[name] = true end

local function report(missed)
    local names = {}
    for key in pairs(missed) do
        if native[key:match("^(.*)%.[^%.]+$")] then names[#names + 1] = key end
    end
    table.sort(names)
    print(string.format("sweep: %d calls over %d classes, %d returned normally, %d called back late",
                        calls, #order, survived, lateCalls))
    if #names > 0 then
        print("sweep: members without an instance to call them on: " .. table.concat(names, ", "))
    end
end

-- Assets come through a resource manager of the sweep's own, outside the
-- instance lists so no call destroys it: the manifest, then what the loads
-- from the bundles the test provides hand back.
local resources = SceneObject.New("sweep assets"):AddComponent("ResourceManager")
local assetsLoaded = 0
local function collect(...)
    harvest(...)
    assetsLoaded = assetsLoaded + 1
end
resources:Initialize("StreamingAssets", function() end)

sweepAll(nil)
local frame, requested, done = 0, false, false
UpdateBeat:Add(function()
    frame = frame + 1
    if not requested and resources.assetBundleManifest then
        requested = true
        keep(resources.assetBundleManifest)
        resources:LoadPrefab("demo/city", {"grass_tex", "cityblock"}, collect)
        resources:LoadPrefab("lan", {"en"}, collect)
    end
    -- Again from inside a frame, once the loads and other callbacks have
    -- delivered their objects (or have had frames enough to).
    if not done and (assetsLoaded == 2 or frame == 30) then
        done = true
        report(sweepAll(nil))
        progress:write("frames\n")
        progress:flush()
    end
end)
