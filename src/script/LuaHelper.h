#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/lua/LuaFunction.h"
#include "engine/scene/SceneObject.h"

namespace engine {
struct TypeInfo;
}

namespace city {

class Manager;

// What scripts most often need from native code: managers, components by
// class name, byte/text conversion and callback bridges.
class LuaHelper {
public:
    using Bytes = std::vector<uint8_t>;

    // The application's component class of that name, or null.
    static const engine::TypeInfo* GetType(const std::string& classname);

    static Manager* GetPanelManager();
    static Manager* GetResManager();
    static Manager* GetNetManager();
    static Manager* GetSoundManager();
    static Manager* GetGameManager();
    static Manager* GetSDKManager();
    static Manager* GetGoogleTranslationManager();
    static Manager* GetLuaManager();
    static Manager* GetObjectPoolManager();
    static Manager* GetTimerManager();

    static engine::Component* GetComponent(engine::SceneObject* obj, const std::string& classname);
    static engine::Component* GetComponentInChildren(engine::SceneObject* obj,
                                                     const std::string& classname);
    static engine::Component* AddComponent(engine::SceneObject* obj, const std::string& classname);

    static Bytes Utf8ToByte(const std::string& text) { return Bytes(text.begin(), text.end()); }
    static std::string ByteToUtf8(const Bytes& bytes) {
        return std::string(bytes.begin(), bytes.end());
    }
    // Copies len bytes from src[srcIndex] to dst[dstIndex]; std::out_of_range
    // instead of touching memory outside either array.
    static void ArrayCopy(const Bytes& src, int64_t srcIndex, Bytes& dst, int64_t dstIndex,
                          int64_t len);

    static void OnCallLuaFunc(const Bytes& bytes, const engine::lua::LuaFunction& func);
    static void OnJsonCallFunc(const std::string& text, const engine::lua::LuaFunction& func);

    // func(instance placed at (x, y, 0), uri), or func(null, uri).
    static void LoadSpriteModel(const std::string& uri, float x, float y,
                                std::function<void(engine::SceneObject*, const std::string&)> func);
    static void LoadSpriteModel(const std::string& uri, float x, float y,
                                std::function<void(engine::SceneObject*)> func);

private:
    static Manager* manager(const char* name);
};

}  // namespace city
