#pragma once
// Motion of a live act between its buffered positions: the segment start, the
// per-cycle integrator and the ground-curve helpers. Main-loop thread only;
// everything acts on one LiveAct of g_liveActs.

#include <cstdint>

#include "foundation/geometry.h"
#include "traffic/acts.h"

// Local metres per degree of latitude (and of longitude times cos(latitude)).
inline constexpr double k_metresPerDegree = 111132.95;

// ---- Segment start ----

// The front entry is due: starts the next leg, extrapolates a dry buffer and
// removes the act when nothing can be had. Never throws.
void nextPosMain(LiveAct& act);
// The segment start proper on a buffer of at least two entries; pops the front.
void lf_startNextSegment(LiveAct& act);
// Speed in knots of the leg from the front entry to entry 1.
double meanLegSpeed(const LiveAct& act);
// Sets entry 1's dueCycle to now + duration within the act's windows.
void setNextDue(LiveAct& act, int32_t duration);
void retimeAirLeg(LiveAct& act);
void retimeGroundLeg(LiveAct& act);
// Signed turn (radians) from the heading to the bearing of entry 1 -> entry 2;
// 0 with fewer than three entries.
double turnAtNext(const LiveAct& act);
// Each window above 1000 cycles comes 100 nearer to 1000.
void lf_relaxWindows(LiveAct& act);
// The turn treatment of a moving ground leg: midpoints, the curve, groundTurning.
void groundTurnTreatment(LiveAct& act);
// max(nearest(distanceNm * 360000 / knots), 25): the cycles a leg takes.
int32_t lf_legCycles(double distanceNm, double knots);

// ---- Curves and midpoints ----

struct CurvePoint {
    bool ok = false;
    LatLon position;
    double heading = 0;  // radians in [0, 2 pi), the tangent's bearing
};
// Makes the curve of the coming ground leg from entries 1 and 2, erasing entry 1.
void startCurve(LiveAct& act);
CurvePoint positionAt(const CurveSegment& curve, double t);
void splitOnSpeedChange(LiveAct& act);
void insertMidpoint(LiveAct& act);
// Longitude difference b - a (degrees) the short way round, in [-180, 180].
double lf_lonDelta(double a, double b);

// ---- One cycle ----

void moveOneCycle(LiveAct& act);

// ---- Set-ups of the flight phases, called by the segment start ----

void setUpAirLeg(LiveAct& act);
void prepareGroundLeg(LiveAct& act);
void setUpGroundLeg(LiveAct& act);
// Appends a guessed entry to a dry buffer; false when the act is to go.
bool extrapolate(LiveAct& act);
// The simulator reports the object on the ground.
void onLanded(LiveAct& act);

// The reported positions show the take-off roll.
void beginTakeOffRoll(LiveAct& act);
// The controls, lights and windows of a take-off roll; a touch-and-go shares them.
void setUpTakeOffRoll(LiveAct& act, int32_t throttleIndex);
