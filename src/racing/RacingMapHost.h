#pragma once

namespace city {

class CameraForRacing;
class LuaTouchDispatcher;

// What the race needs of the map manager, which implements it on the map
// root object: switching to the racing camera rig when the road is ready.
class RacingMapHost {
public:
    virtual ~RacingMapHost() = default;

    // Switches the city and sea rigs off and the racing rig on, tells the
    // scripts a racing field is set and answers the rig's racing camera.
    virtual CameraForRacing* SetRacingMapCamera() = 0;

    // The map manager on the map root object; null without one.
    static RacingMapHost* current();
    // The touch dispatcher beside the map manager; null when either is missing.
    static LuaTouchDispatcher* dispatcher();
};

}  // namespace city
