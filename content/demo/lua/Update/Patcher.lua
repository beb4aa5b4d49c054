-- The update script. Brings the writable data directory up to date with the
-- package (there is no content server in the demo), installs the UI string
-- table of the chosen language, then lets the runtime start the main script.

local Version = require "Info.Version"

local Patcher = {}

local function versionFile()
    return Util.DataPath .. "/version.txt"
end

function Patcher.installedVersion()
    return tonumber(Util.GetFileContent(versionFile())) or 0
end

local function writeVersion(version)
    local file = assert(io.open(versionFile(), "w"))
    file:write(tostring(version))
    file:close()
end

-- Once installed, this script and Info.Version are read from the writable
-- copies, so a newer package shows only in its bundle manifest.
local function packageDiffers()
    local manifest = "/StreamingAssets"
    return Util.GetFileContent(Host.packageBundleFolder .. manifest) ~=
        Util.GetFileContent(Util.DataPath .. "/StreamingAssets" .. manifest)
end

-- Copies the package's bundles over the writable ones when the package is
-- newer or differs from what is installed.
function Patcher.update()
    local installed = Patcher.installedVersion()
    if installed >= Version.resources and not packageDiffers() then
        print_log("Patcher: resources are current at version", installed)
        return false
    end
    print_log("Patcher: updating resources from version", installed, "to", Version.resources)
    Util.CopyDir(Host.packageBundleFolder, Util.DataPath .. "/StreamingAssets")
    writeVersion(Version.resources)
    LuaHelper.GetLuaManager():ReLoadBundle("lua/lua_update", false)
    return true
end

function Main(language)
    print_log("Patcher Main", language)
    Patcher.update()
    local resources = LuaHelper.GetResManager()
    resources:Initialize("StreamingAssets", function()
        Util.GetLanguage("Lan@Lan/" .. language, function()
            print_log("Patcher: language table", language, Util.loadFinish)
            LuaHelper.GetGameManager():OnResourceInited()
        end)
    end)
end

return Patcher
