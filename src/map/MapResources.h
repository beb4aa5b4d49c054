#pragma once

namespace city {

class ResourceManager;

// The registered resource manager, or nullptr (then loads are skipped).
ResourceManager* mapResources();

}  // namespace city
