#pragma once
// The stand table's services: the user's stand (any thread, through a published snapshot), the
// free stand at a position, the likely stand of an aircraft, reserving and clearing stands, and
// the learned-update counter. Everything but gf_nearestStandName runs on the main-loop thread
// with g_parkposList and takes no lock.
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "traffic/acts.h"

// One entry of a stand choice.
struct StandCandidate {
    std::string standId;
    int32_t sizeStep = 0;  // radius steps the stand is larger than the aircraft; smaller is better
    int32_t match = 0;     // 1 when a real option of the stand matches the aircraft
};

// Soft learning is allowed at the loaded park airport (poor real options or a small airport).
extern bool g_learnSoftAllowed;

// Publishes the ids and positions of g_parkposList for gf_nearestStandName and drops its cached
// answer. Call on the main-loop thread after every fill or emptying of the table.
void gf_publishStandSnapshot();

// The first stand whose id equals the text exactly; nullptr when none.
Parkpos* lf_findParkposById(const std::string& id);
// The stand with that number; nullptr when none.
Parkpos* lf_findParkposByNumber(int32_t number);

// The stand an aircraft most likely uses at the week time among the free stands of its kind;
// with nextSlotFallback a small airport without a candidate is asked again for the next half-hour.
Parkpos* lf_chooseStand(WeekTime weekTime, const AcRecord& aircraft, bool nextSlotFallback);

// Marks the park airport's reserved stand and the user's stand as reserved.
void lf_reserveStands();

// One more learned update; the parking panel's "# updates" follows.
void gf_countApfUpdate();
