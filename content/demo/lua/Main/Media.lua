-- Pictures, archives and large files from the account server's /demo/ routes
-- (CITY_ACCOUNT_SERVER): a web picture in a UI loader, a downloaded archive
-- unpacked into the data folder, each with progress lines as it polls.

local TourStops = require "Main.TourStops"

local Media = {started = false}

local kPictureSize = 64
local kNoteColor = Color(0.55, 1, 0.55, 1)
local kNoteSize = 20

local function folder()
    return Util.DataPath .. "/demo"
end

local function unpack(archive)
    local zipper = Zipper(archive, folder() .. "/unpacked")
    zipper:UnZipFile()
    StartRoutine(function()
        local last = -1
        while not zipper.isDone do
            local percent = math.floor(zipper.progress * 100)
            if percent ~= last then
                last = percent
                print_log("Media: unpacking " .. percent .. "%")
            end
            WaitFrames(1)
        end
        if zipper.isError then
            print_warning("Media: archive not unpacked: " .. zipper.error)
            Media.unpacked = "not unpacked: " .. zipper.error
        else
            print_log("Media: archive unpacked into " .. folder() .. "/unpacked")
            Media.unpacked = "unpacked"
        end
    end)
end

-- Downloads (resuming what is on disk) with a progress line per change.
local function download(url, file, done)
    local holder = SceneObject("MediaDownload")
    local downloader = holder:AddComponent("WebRequestDownLoad")
    downloader:DownLoad(url, file, function(code)
        print_log("Media: download of " .. url .. " result " .. code)
        if code == 1 and done then done(file) end
        if code ~= 1 and done then Media.unpacked = "not downloaded (" .. code .. ")" end
    end)
    StartRoutine(function()
        local last = -1
        while not downloader.isDone do
            local percent = math.floor(downloader.progress * 100)
            if percent ~= last then
                last = percent
                print_log("Media: downloading " .. percent .. "% (" .. downloader:GetfileLength() .. " bytes)")
            end
            WaitFrames(1)
        end
    end)
end

local function showPicture(server)
    local stage = UiStage.current
    if not stage then return end
    local loader = UiLoader.New()
    loader.size = Vector2(kPictureSize, kPictureSize)
    loader.position = Vector2(Display.width - kPictureSize - 24, 24)
    -- On a tour the picture waits for its stop, so earlier pictures do not
    -- depend on how fast the server answers.
    loader.visible = not Tour.active
    loader.externalLoaded = function(ok, url)
        Media.pictureDone = true
        if ok then
            print_log("Media: picture shown from " .. url .. " (source " .. loader.loadFromType .. ")")
        else
            print_warning("Media: picture not shown from " .. url)
        end
    end
    stage:AddChild(loader)
    Media.loader = loader
    loader.url = server .. "/demo/pictures/7/head.png?ver=1"
end

function Media.start()
    if Media.started then return end
    local server = os.getenv("CITY_ACCOUNT_SERVER")
    if not server or server == "" then return end
    Media.started = true
    showPicture(server)
    download(server .. "/demo/resources.zip", folder() .. "/resources.zip", unpack)
    download(server .. "/demo/large.bin", folder() .. "/large.bin")
end

-- The first line of the unpacked archive's readme, or why there is none.
local function unpackedNote()
    if Media.unpacked ~= "unpacked" then return "Archive " .. Media.unpacked end
    local file = io.open(folder() .. "/unpacked/readme.txt", "r")
    if not file then return "Archive unpacked, but its readme.txt is missing" end
    local line = file:read("*l") or ""
    file:close()
    return "Unpacked: " .. line
end

-- Shows what came from the archive under the web picture.
function Media.showUnpacked()
    local note = UiTextField.New()
    note.fontSize = kNoteSize
    note.color = kNoteColor
    note.singleLine = true
    note.size = Vector2(Display.width * 0.6, kNoteSize * 1.5)
    note.position = Vector2(Display.width * 0.4 - 24, 24 + kPictureSize + 8)
    note.text = unpackedNote()
    UiStage.current:AddChild(note)
    print_log("Media: " .. note.text)
end

-- The web picture in its loader and a line from the unpacked archive; the
-- tour holds the game still until both have come back from the server.
TourStops.Add{name = "media", at = 7.3,
    skip = function()
        if not Media.started then return "no account server (CITY_ACCOUNT_SERVER)" end
    end,
    ready = function() return Media.pictureDone and Media.unpacked ~= nil end,
    enter = function()
        if Media.loader then Media.loader.visible = true end
        Media.showUnpacked()
    end}

return Media
