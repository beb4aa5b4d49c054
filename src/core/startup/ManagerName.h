#pragma once

namespace city {

// Names under which managers are registered with the facade. Scripts use the
// same texts, so the odd ones ("TimeManager", "ConfigManage") stay as they are.
// Map to SynPlayer are reserved: no manager is created under them.
struct ManagerName {
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Game = "GameManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Sound = "SoundManager";
    static constexpr const char* Panel = "PanelManager";
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Resource = "ResourceManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* ObjectPool = "ObjectPoolManager";
    static constexpr const char* SDK = "SDKManager";
    static constexpr const char* GoogleTranslation = "GoogleTranslation";
    static constexpr const char* Map = "MapManager";
    static constexpr const char* Debug = "DebugManager";
    static constexpr const char* MiniMap = "MiniMapManager";
    static constexpr const char* Level = "LevelManager";
    static constexpr const char* Config = "ConfigManage";
    static constexpr const char* Battle = "BattleManage";
    static constexpr const char* SynPlayer = "SynPlayerManager";
};

}  // namespace city
