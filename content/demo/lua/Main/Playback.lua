-- The demo's sound and intro video: looping music, effects for the HUD and the
-- city, and a short video shown over the street while it plays. What is heard
-- follows the stored switches CityClient_BackSound and CityClient_SoundEffect,
-- which the HUD's buttons flip.

local Playback = {effects = {}, videoFrames = 0}

local kSoundBundle = "demo/sound@sound/"
local kEffects = {"click", "coin", "chime"}
local kSwitches = {music = "CityClient_BackSound", effects = "CityClient_SoundEffect"}

local function sound()
    return LuaHelper.GetSoundManager()
end

function Playback.start()
    if Playback.started then return end
    Playback.started = true
    sound():PlayBacksound(kSoundBundle .. "music")
    print_log("Playback: music", Playback.isOn("music") and "on" or "off",
              "effects", Playback.isOn("effects") and "on" or "off")
    for _, name in ipairs(kEffects) do
        sound():LoadAudioClip(kSoundBundle .. name, function(clip)
            Playback.effects[name] = clip
        end)
    end
    Playback.playIntro()
end

-- Plays a loaded effect once; the manager refuses it while effects are off.
function Playback.effect(name)
    local clip = Playback.effects[name]
    if clip then sound():Play(clip, Vector3(0, 0, 0)) end
end

function Playback.isOn(which)
    return SettingsStore.GetInt(kSwitches[which], 1) == 1
end

-- Flips a stored switch; the sound manager hears the change at once.
function Playback.toggle(which)
    local on = not Playback.isOn(which)
    SettingsStore.SetInt(kSwitches[which], on and 1 or 0)
    print_log("Playback:", which, on and "on" or "off")
    return on
end

function Playback.playIntro()
    -- The picture shown depends on how fast the decoder runs beside the
    -- stepped clock, and a tour's pictures must not.
    if Tour.active then
        print_log("Playback: no intro video on a tour")
        return
    end
    local file = Host.packageBundleFolder .. "/video/intro.mkv"
    if not Util.FileExists(file) then
        print_log("Playback: this package has no intro video")
        return
    end
    local holder = SceneObject.New("Intro video")
    local player = holder:AddComponent("VideoPlayer")
    local videos = holder:AddComponent("VideoManager")
    local image = UiImage.New()
    image.position = Vector2(360, 24)
    image.size = Vector2(320, 180)
    image.visible = false
    image.touchable = false  -- taps go through to the street and the map
    UiStage.current:AddChild(image)
    videos.onEndPrepare = function()
        image.texture = videos.texture
        image.visible = true
        print_log("Playback: intro video playing,", videos.texture.width, "x", videos.texture.height)
    end
    videos.onEndReached = function()
        Playback.videoFrames = player.shownFrames
        print_log("Playback: intro video finished,", player.shownFrames, "pictures shown,",
                  player.droppedFrames, "dropped")
        image:Dispose()
        videos:Stop()
        Playback.effect("chime")
    end
    -- Its sound follows the music switch.
    sound():SetOutputAudioMixer(holder, 1)
    videos:Play(file)
    Playback.video = holder
end

return Playback
