#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/ScriptDictionary.h"
#include "core/util/ScriptList.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/BlendTween.h"
#include "engine/tween/CameraTweens.h"
#include "engine/tween/EulerTween.h"
#include "engine/tween/ShakeTween.h"
#include "engine/tween/ValueTween.h"

namespace city {

// The static toolbox shared by native components and scripts. Names follow
// what scripts call.
class Util {
public:
    using Callback = std::function<void()>;

    static bool CheckEnvironment() { return true; }

    // Values arriving from scripts: numbers round half to even, texts must
    // hold a number (std::invalid_argument otherwise; std::out_of_range when
    // it does not fit).
    static int32_t Int(double value);
    static int32_t Int(const std::string& text);
    static int64_t Long(double value);
    static int64_t Long(const std::string& text);
    // As a 32-bit float, rounded to two decimals.
    static float Float(double value);
    static float Float(const std::string& text);

    using StringList = ScriptList<std::string>;
    using StringDict = ScriptDictionary<std::string>;
    using IntDict = ScriptDictionary<int>;
    static std::shared_ptr<StringList> ListString() { return std::make_shared<StringList>(); }
    static std::shared_ptr<StringList> ListStringToList(const StringList& list) {
        return std::make_shared<StringList>(list);
    }
    static std::shared_ptr<StringDict> NewStringDict() { return std::make_shared<StringDict>(); }
    static std::shared_ptr<IntDict> NewIntDict() { return std::make_shared<IntDict>(); }
    // Throws std::out_of_range for a missing key.
    template <class V>
    static const V& GetObjectFromDict(const ScriptDictionary<V>& dict, const std::string& key) {
        return dict.get_Item(key);
    }

    // The text after the last "_", or the whole text.
    static std::string Uid(const std::string& uid);
    // From min to max - 1.
    static int Random(int min, int max);
    // From min to max, both included.
    static float Random(float min, float max);
    // Milliseconds since 1970-01-01 00:00 UTC.
    static int64_t GetTime();
    // The object's registered type has the field and its value is not empty.
    static bool GetFieldChecker(const engine::Object* instance, const std::string& name);

    static engine::SceneObject* Child(const engine::SceneObject* go, const std::string& subnode);
    static engine::SceneObject* Child(const engine::Placement* go, const std::string& subnode);
    static engine::SceneObject* Peer(const engine::SceneObject* go, const std::string& subnode);
    static engine::SceneObject* Peer(const engine::Placement* go, const std::string& subnode);
    // Destroys every child, last first.
    static void ClearChild(engine::SceneObject* go);

    static std::string md5(const std::string& source);
    // Throws std::runtime_error "md5file() fail, error:<reason>".
    static std::string md5file(const std::string& file);
    // Every UTF-8 byte as "%" and upper-case hex without padding ("%A" for 10).
    static std::string ConvertToUtf8Str(const std::string& str);
    static std::string SystemFontName() { return {}; }

    // Paths are taken as given. Failures other than a missing file where
    // noted raise std::filesystem::filesystem_error.
    static bool FileExists(const std::string& path);
    static bool DirExists(const std::string& path);
    static void FileDelete(const std::string& path);
    static void DelDir(const std::string& path, bool recursive);
    static void MakePathExist(const std::string& path);
    static void CopyDir(const std::string& targetPath, const std::string& destPath);
    static std::string GetFileText(const std::string& path);
    // "0" when the file does not exist.
    static std::string GetFileLength(const std::string& filePath);
    // "" when the file does not exist.
    static std::string GetFileContent(const std::string& filePath);
    // Appends a line to a file beside the package.
    static void PrintLogToFile(const std::string& content, const std::string& fileName);
    static std::string DataPath();
    static std::string GetRelativePath();
    static void LoadExAssetsConfig(const std::string& path) {}
    static bool isExAssetResource(const std::string& key);

    // Loose development resources under resRoot ("BundleResources"), which
    // components read only when scripts do not come from bundles. This build
    // reads them from bundles (LuaBundleMode is fixed on), so nothing is loose.
    static engine::Object* LoadAsset(const std::string& uri, bool withExt,
                                     const std::string& resRoot);
    static std::vector<engine::Object*> LoadAllAsset(const std::string& uri, bool withExt,
                                                     const std::string& resRoot);
    // The first of LoadAllAsset's objects named subAssets, or null.
    static engine::Object* LoadSubAsset(const std::string& uri, const std::string& subAssets,
                                        bool withExt, const std::string& resRoot);

    static bool NetAvailable();
    static bool IsWifi();
    static int PlatformID();

    static void Log(const std::string& str);
    static void LogWarning(const std::string& str);
    static void LogError(const std::string& str);

    // Collects what can be collected, the script heap included once the
    // script host has installed its collector.
    static void ClearMemory();
    static void setScriptCollector(Callback collector);

    // Tween shortcuts: linear, playing at once; callbacks run on every update.
    static std::shared_ptr<engine::tween::Vector3Tween> DOMove(engine::Placement& transform,
                                                               const glm::vec3& end, float duration,
                                                               Callback callback = {});
    static std::shared_ptr<engine::tween::ShakeTween> DOShakePosition(engine::Placement& transform,
                                                                      float duration,
                                                                      const glm::vec3& strength,
                                                                      int vibrato, float randomness,
                                                                      bool snapping, bool fadeOut);
    static std::shared_ptr<engine::tween::EulerTween> DORotate(engine::Placement& transform,
                                                               const glm::vec3& end,
                                                               float duration);
    static std::shared_ptr<engine::tween::BlendTween<glm::vec3>> DOBlendableMoveBy(
        engine::Placement& transform, const glm::vec3& by, float duration, bool snapping);
    static std::shared_ptr<engine::tween::BlendTween<glm::vec3>> DOBlendableRotateBy(
        engine::Placement& transform, const glm::vec3& by, float duration);
    static std::shared_ptr<engine::tween::Vector3Tween> DOScale(engine::Placement& transform,
                                                                const glm::vec3& end,
                                                                float duration,
                                                                Callback callback = {});
    template <engine::tween::OrthographicView Camera>
    static std::shared_ptr<engine::tween::FloatTween> DOOrthoSize(Camera& camera, int end,
                                                                  float duration,
                                                                  Callback callback = {}) {
        auto tween = engine::tween::orthoSizeTo(camera, static_cast<float>(end), duration);
        linear(*tween, std::move(callback));
        return tween;
    }
    // Completes the target's tweens without their callbacks.
    static void DOComplete(engine::Object& target);
    // Returns how many tweens were killed.
    static int DOKill(engine::Object& target, bool complete);

private:
    static void linear(engine::tween::Tween& tween, Callback callback);
};

}  // namespace city
