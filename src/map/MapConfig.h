#pragma once

#include <string>

namespace city {

// What a city map is: its template, its size (centred on the world origin)
// and the camera sizes it allows. Filled by MapMgr::SetNowMap.
struct MapConfig {
    std::string url;
    float mapWidth = 0.0f;
    float mapHeight = 0.0f;
    float minScale = 0.0f;
    float maxScale = 0.0f;
    float minScaleExtremity = 0.0f;
    float maxScaleExtremity = 0.0f;
    float defaultScale = 0.0f;
};

}  // namespace city
