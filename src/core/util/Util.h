#pragma once

namespace city {

// The one script table `Util`. Its functions are those of the topic classes
// beside it (ScriptValues, ScenePaths, TextDigests, Files, LooseAssets,
// DeviceInfo, ScriptLogging, MemoryCollector, TweenShortcuts); the resource and
// script layers add theirs to the same table.
class Util {};

}  // namespace city
