/*
 * Gathers the static helpers scripts use: number parsing, random numbers, object lookup, MD5, file
 * work, device queries, logging and tweens. Most calls are independent; the shared state is the
 * random engine and the script collector, which ClearMemory runs after setScriptCollector has
 * stored it. Helpers that need the running application fetch it afresh through application() and
 * fall back to a fixed answer when no runtime exists. File tests report errors as false, whereas
 * reading, copying and deleting throw.
 */
#include "core/util/Util.h"

#include <openssl/evp.h>

#include <fmt/format.h>
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/config/AppConst.h"
#include "engine/io/InputFile.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"
#include "engine/tween/PlacementTweens.h"

namespace fs = std::filesystem;

namespace city {
namespace {

// Strips spaces, tabs and line ends from both sides without copying; the view is valid only as
// long as the source text.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads the whole trimmed text as a base-ten integer of type T. " +42 " gives 42, while "4 2",
// "4.0" and a blank text throw std::invalid_argument.
template <class T>
T parseInteger(const std::string& text) {
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    T value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Tested before the general check, so that a well-formed number too big for T, such as
    // 3000000000 for int32_t, gets its own exception type.
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("'" + text + "' is too large or too small for an integer");
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + text + "' is not an integer");
    return value;
}

double parseNumber(const std::string& text) {
    std::string_view digits = trimmed(text);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0.0;
    // Unlike strtod, std::from_chars ignores the locale, so the decimal separator is a point on
    // every machine.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("'" + text + "' is not a number");
    return value;
}

// Round half to even, as the platform's default rounding mode does.
double roundEven(double value) {
    // nearbyint follows the thread's current rounding mode, so the mode is forced to nearest and
    // then restored. Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

template <class T>
T roundedInteger(double value) {
    const double rounded = roundEven(value);
    // Checked after rounding, because rounding can push a value over the edge. The negated minimum
    // serves as an exclusive upper bound, being exactly representable as a double for both integer
    // widths; the cast below would be undefined for anything outside this range.
    if (!std::isfinite(rounded) || rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded >= -static_cast<double>(std::numeric_limits<T>::min())) {
        throw std::out_of_range(fmt::format("{} is too large or too small for an integer", value));
    }
    return static_cast<T>(rounded);
}

// Works in double so that multiplying by 100 adds no float error: 0.375 becomes 37.5, rounds to 38
// and returns as 0.38.
float twoDecimals(float value) {
    return static_cast<float>(roundEven(static_cast<double>(value) * 100.0) / 100.0);
}

// Both Random overloads share this engine, which is seeded once at the first draw.
std::mt19937& generator() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// Guards scriptCollector, which is read in ClearMemory and replaced in setScriptCollector.
std::mutex collectorMutex;
Util::Callback scriptCollector;

// Null while no runtime is current. Each caller checks for that and picks its own fallback.
engine::Host* application() {
    engine::Runtime* runtime = engine::Runtime::currentOrNull();
    return runtime ? &runtime->host() : nullptr;
}

// Two digits per byte, zero-padded, so a 16-byte digest always gives 32 characters: byte 10
// becomes "0a", not "a".
std::string hexDigest(const unsigned char* digest, unsigned length) {
    std::string out;
    for (unsigned i = 0; i < length; ++i)
        out += fmt::format("{:02x}", digest[i]);
    return out;
}

// One running MD5 computation. Data may come in several add calls, with the same result as a
// single call over the joined bytes. The object frees its context on destruction and cannot be
// copied.
class Md5 {
public:
    Md5() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available");
    }
    ~Md5() { EVP_MD_CTX_free(context_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void add(const void* data, size_t size) {
        if (EVP_DigestUpdate(context_, data, size) != 1) throw std::runtime_error("MD5 failed");
    }
    // Closes the computation; the object takes no more data afterwards.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        if (EVP_DigestFinal_ex(context_, digest, &length) != 1)
            throw std::runtime_error("MD5 failed");
        return hexDigest(digest, length);
    }

private:
    EVP_MD_CTX* context_;
};

std::string readAll(const std::string& path) {
    std::string problem;
    if (auto text = engine::io::InputFile::readText(path, &problem)) return std::move(*text);
    // The reader reports only a text, so the path is probed again to choose the error code:
    // io_error if something is there, no_such_file_or_directory if not. The ec overload keeps this
    // probe from throwing in place of the real error.
    std::error_code ec;
    const std::errc code =
        fs::exists(path, ec) ? std::errc::io_error : std::errc::no_such_file_or_directory;
    throw fs::filesystem_error("cannot read file (" + problem + ")", path,
                               std::make_error_code(code));
}

// Common end of the Child and Peer lookups. A null start or a path that is not found both give
// null, so callers need just one test.
engine::SceneObject* objectAt(const engine::Placement* from, const std::string& path) {
    if (!from) return nullptr;
    engine::Placement* found = from->find(path);
    return found ? &found->sceneObject() : nullptr;
}

}  // namespace

int32_t Util::Int(double value) {
    return roundedInteger<int32_t>(value);
}

int32_t Util::Int(const std::string& text) {
    return parseInteger<int32_t>(text);
}

int64_t Util::Long(double value) {
    return roundedInteger<int64_t>(value);
}

int64_t Util::Long(const std::string& text) {
    return parseInteger<int64_t>(text);
}

float Util::Float(double value) {
    return twoDecimals(static_cast<float>(value));
}

float Util::Float(const std::string& text) {
    return twoDecimals(static_cast<float>(parseNumber(text)));
}

std::string Util::Uid(const std::string& uid) {
    const auto last = uid.rfind('_');
    // "item_3_17" gives "17", and a text ending in "_" gives an empty string.
    return last == std::string::npos ? uid : uid.substr(last + 1);
}

int Util::Random(int min, int max) {
    // Also keeps max - 1 from overflowing, since max is greater than min past this line.
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(generator());
}

float Util::Random(float min, float max) {
    if (max <= min) return min;
    // Closed interval: the next float above max is the open bound.
    const float above = std::nextafter(max, std::numeric_limits<float>::infinity());
    // Rounding inside the distribution may return the open bound itself; the cap brings that back
    // to max.
    return std::min(std::uniform_real_distribution<float>(min, above)(generator()), max);
}

int64_t Util::GetTime() {
    using namespace std::chrono;
    // Wall-clock time, which can jump when the system clock is set, so differences are not a
    // reliable measure of elapsed time.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Util::GetFieldChecker(const engine::Object* instance, const std::string& name) {
    if (!instance) return false;
    const engine::TypeInfo* type = engine::TypeRegistry::instance().typeOf(*instance);
    const engine::FieldInfo* field = type ? type->findField(name) : nullptr;
    // An unregistered type, an unknown name and a field without a getter all end here as false.
    if (!field || !field->get) return false;
    const engine::Value value = field->get(*instance);
    if (value.isNone()) return false;
    return !value.holds<engine::Ref<engine::Object>>() || value.toObject();
}

engine::SceneObject* Util::Child(const engine::SceneObject* go, const std::string& subnode) {
    return go ? objectAt(&go->placement(), subnode) : nullptr;
}

engine::SceneObject* Util::Child(const engine::Placement* go, const std::string& subnode) {
    return objectAt(go, subnode);
}

engine::SceneObject* Util::Peer(const engine::SceneObject* go, const std::string& subnode) {
    // A peer is looked up from the parent, so the path starts at sibling level. An object without
    // a parent has no peers and gives null.
    return go ? objectAt(go->placement().parent(), subnode) : nullptr;
}

engine::SceneObject* Util::Peer(const engine::Placement* go, const std::string& subnode) {
    return go ? objectAt(go->parent(), subnode) : nullptr;
}

void Util::ClearChild(engine::SceneObject* go) {
    if (!go) return;
    const auto& children = go->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        engine::destroy(**it);
}

std::string Util::md5(const std::string& source) {
    Md5 hash;
    hash.add(source.data(), source.size());
    std::string hex = hash.hex();
    return std::string(32 - std::min<size_t>(32, hex.size()), '0') + hex;
}

std::string Util::md5file(const std::string& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("Could not find file '" + file + "'");
        Md5 hash;
        char buffer[64 * 1024];
        // read reports failure on the final partial block, so gcount decides whether bytes are
        // left to hash. The next read then yields zero and ends the loop, which also handles an
        // empty file without an add.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            hash.add(buffer, static_cast<size_t>(in.gcount()));
        // Reaching the end sets eof and fail but not bad, so this catches only real read errors.
        if (in.bad()) throw std::runtime_error("cannot read '" + file + "'");
        return hash.hex();
    } catch (const std::exception& e) {
        // Wraps the errors thrown above too, so every failure carries the same prefix.
        throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
    }
}

std::string Util::ConvertToUtf8Str(const std::string& str) {
    std::string out;
    // The unsigned type matters: a plain char may be negative for bytes above 127 and would format
    // with a minus sign.
    for (unsigned char byte : str)
        out += fmt::format("%{:X}", byte);
    return out;
}

// The error_code overload turns any failure, such as a folder that may not be read, into false
// instead of an exception.
bool Util::FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool Util::DirExists(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Deleting a file that does not exist succeeds silently, but a missing parent folder or a path
// naming a directory throws.
void Util::FileDelete(const std::string& path) {
    const fs::path file(path);
    if (file.has_parent_path() && !fs::is_directory(file.parent_path())) {
        throw fs::filesystem_error("cannot delete file", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    }
    // Needed because fs::remove would also delete an empty directory.
    if (fs::is_directory(file)) {
        throw fs::filesystem_error("cannot delete file", file,
                                   std::make_error_code(std::errc::is_a_directory));
    }
    fs::remove(file);
}

void Util::DelDir(const std::string& path, bool recursive) {
    // A missing path, or one that names a file, is ignored.
    if (!DirExists(path)) return;
    if (recursive) {
        fs::remove_all(path);
    } else {
        // Removes only an empty directory; with content left inside, this throws.
        fs::remove(path);
    }
}

void Util::MakePathExist(const std::string& path) {
    if (!DirExists(path)) fs::create_directories(path);
}

namespace {

// Copying a directory into itself would copy its own copies without end.
bool isInside(const fs::path& inner, const fs::path& outer) {
    // Resolves links and ".." while accepting a tail that does not exist yet, as a copy
    // destination often does not.
    const fs::path a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
    // Compares whole path components: /a/b/c lies inside /a/b since all of /a/b matches, but /a/bc
    // does not. Equal paths count as inside.
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

}  // namespace

// Copies the tree under targetPath into destPath, which is the destination despite the other's
// name. Existing files of the same name are overwritten and other files there stay, so the result
// is a merge. An error part-way leaves what was already copied.
void Util::CopyDir(const std::string& targetPath, const std::string& destPath) {
    // Must come before MakePathExist, so a refused copy leaves no new folder behind.
    if (isInside(destPath, targetPath)) {
        throw fs::filesystem_error("cannot copy a directory into itself", targetPath, destPath,
                                   std::make_error_code(std::errc::invalid_argument));
    }
    MakePathExist(destPath);
    for (const fs::directory_entry& entry : fs::directory_iterator(targetPath)) {
        const std::string target = destPath + "/" + entry.path().filename().string();
        if (entry.is_directory()) {
            CopyDir(entry.path().string(), target);
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

// Throws for a missing file, unlike GetFileContent, which returns an empty text for it.
std::string Util::GetFileText(const std::string& path) {
    return readAll(path);
}

// The size in bytes as decimal text. "0" stands for a missing file as well as an empty one.
std::string Util::GetFileLength(const std::string& filePath) {
    if (!FileExists(filePath)) return "0";
    return std::to_string(fs::file_size(filePath));
}

std::string Util::GetFileContent(const std::string& filePath) {
    if (!FileExists(filePath)) return {};
    return readAll(filePath);
}

void Util::PrintLogToFile(const std::string& content, const std::string& fileName) {
    engine::Host* app = application();
    const fs::path dir = app ? app->packageFolder() : fs::path(".");
    // Opened in append mode, so earlier lines stay, and in binary so "\n" is written as a single
    // byte on every platform. Folders named in fileName are not created and must exist.
    std::ofstream out(dir / fileName, std::ios::app | std::ios::binary);
    if (!out) {
        throw fs::filesystem_error("cannot open log file", dir / fileName,
                                   std::make_error_code(std::errc::permission_denied));
    }
    out << content << "\n";
}

std::string Util::DataPath() {
    engine::Host* app = application();
    return app ? app->dataDirectory().string() : std::string(".");
}

std::string Util::GetRelativePath() {
    engine::Host* app = application();
    if (!app) return "file:///./";
    if (app->isMobile()) return "file:///" + app->dataDirectory().string();
    return "file:///" + app->packageBundleFolder().string() + "/";
}

bool Util::isExAssetResource(const std::string& key) {
    // The extra-asset table is never filled.
    return false;
}

engine::Object* Util::LoadAsset(const std::string& uri, bool withExt, const std::string& resRoot) {
    std::vector<engine::Object*> all = LoadAllAsset(uri, withExt, resRoot);
    return all.empty() ? nullptr : all.front();
}

std::vector<engine::Object*> Util::LoadAllAsset(const std::string&, bool, const std::string&) {
    // Stops the build if LuaBundleMode is turned off. While the list below is empty, LoadAsset and
    // LoadSubAsset return null.
    static_assert(AppConst::LuaBundleMode, "a loose-resource mode needs a loose-resource reader");
    return {};
}

engine::Object* Util::LoadSubAsset(const std::string& uri, const std::string& subAssets,
                                   bool withExt, const std::string& resRoot) {
    for (engine::Object* object : LoadAllAsset(uri, withExt, resRoot))
        if (object && object->name() == subAssets) return object;
    return nullptr;
}

// Without a runtime the network counts as available, while IsWifi answers false in the same case.
bool Util::NetAvailable() {
    engine::Host* app = application();
    return !app || app->network() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    engine::Host* app = application();
    return app && app->network() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// 1 for Android, 2 for every other platform and when there is no runtime.
int Util::PlatformID() {
    engine::Host* app = application();
    return app && app->platform() == engine::PlatformKind::Android ? 1 : 2;
}

void Util::Log(const std::string& str) {
    engine::log::info(str);
}

void Util::LogWarning(const std::string& str) {
    engine::log::warning(str);
}

void Util::LogError(const std::string& str) {
    engine::log::error(str);
}

void Util::ClearMemory() {
    // Native memory is freed as it goes and assets are reference-counted by
    // their owners, so only the script heap has garbage to collect.
    Callback collect;
    {
        std::lock_guard lock(collectorMutex);
        // Copied under the lock and called after its release, so a collector that itself calls
        // setScriptCollector does not deadlock on the non-recursive mutex.
        collect = scriptCollector;
    }
    if (collect) collect();
}

// Replaces the earlier collector; an empty callback turns ClearMemory into a no-op.
void Util::setScriptCollector(Callback collector) {
    std::lock_guard lock(collectorMutex);
    scriptCollector = std::move(collector);
}

// The finishing step of every tween shortcut below. The callback is registered only when set, so
// passing {} means no update hook.
void Util::linear(engine::tween::Tween& tween, Callback callback) {
    tween.setEase(engine::tween::Ease::Linear);
    if (callback) tween.onUpdate(std::move(callback));
}

std::shared_ptr<engine::tween::Vector3Tween> Util::DOMove(engine::Placement& transform,
                                                          const glm::vec3& end, float duration,
                                                          Callback callback) {
    auto tween = engine::tween::moveTo(transform, end, duration);
    linear(*tween, std::move(callback));
    return tween;
}

std::shared_ptr<engine::tween::ShakeTween> Util::DOShakePosition(engine::Placement& transform,
                                                                 float duration,
                                                                 const glm::vec3& strength,
                                                                 int vibrato, float randomness,
                                                                 bool snapping, bool fadeOut) {
    // Filled field by field, so the order of the parameters need not match that of the struct.
    engine::tween::ShakeOptions options;
    options.strength = strength;
    options.vibrato = vibrato;
    options.randomness = randomness;
    options.snapping = snapping;
    options.fadeOut = fadeOut;
    auto tween = engine::tween::shakePosition(transform, duration, options);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::EulerTween> Util::DORotate(engine::Placement& transform,
                                                          const glm::vec3& end, float duration) {
    auto tween = engine::tween::rotateTo(transform, end, duration);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::BlendTween<glm::vec3>> Util::DOBlendableMoveBy(
    engine::Placement& transform, const glm::vec3& by, float duration, bool snapping) {
    auto tween = engine::tween::blendMoveBy(transform, by, duration, snapping);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::BlendTween<glm::vec3>> Util::DOBlendableRotateBy(
    engine::Placement& transform, const glm::vec3& by, float duration) {
    auto tween = engine::tween::blendRotateBy(transform, by, duration);
    linear(*tween, {});
    return tween;
}

std::shared_ptr<engine::tween::Vector3Tween> Util::DOScale(engine::Placement& transform,
                                                           const glm::vec3& end, float duration,
                                                           Callback callback) {
    auto tween = engine::tween::scaleTo(transform, end, duration);
    linear(*tween, std::move(callback));
    return tween;
}

// The false here is fixed, so callers cannot ask for the other mode.
void Util::DOComplete(engine::Object& target) {
    engine::tween::completeTweens(target, false);
}

int Util::DOKill(engine::Object& target, bool complete) {
    return engine::tween::killTweens(target, complete);
}

}  // namespace city
