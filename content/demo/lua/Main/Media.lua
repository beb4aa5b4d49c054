-- Pictures, archives and large files from the account server's /demo/ routes
-- (CITY_ACCOUNT_SERVER): a web picture in a UI loader, a downloaded archive
-- unpacked into the data folder, each with progress lines as it polls.

local Media = {started = false}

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
        else
            print_log("Media: archive unpacked into " .. folder() .. "/unpacked")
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
    loader.size = Vector2(64, 64)
    loader.externalLoaded = function(ok, url)
        if ok then
            print_log("Media: picture shown from " .. url .. " (source " .. loader.loadFromType .. ")")
        else
            print_warning("Media: picture not shown from " .. url)
        end
    end
    stage:AddChild(loader)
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

return Media
