#pragma once
// The flight phases of a live act beyond the segment start: air legs, approach
// and landing, ground legs with push-back and pull-out, and the guessed entries
// of a dry buffer. Main-loop thread only.

#include <cstdint>

#include "traffic/acts.h"

// ---- Air legs ----

// The air leg whose front and next entries both report the ground.
void airLegFromGroundEntries(LiveAct& act);
// Makes entry k - 1 the next entry when it is airborne; false when it is not.
bool findAirborneData(LiveAct& act, int64_t k);
// Feet per minute of a guessed descent near the ground.
double descentRate(const LiveAct& act);
void setBankStep(LiveAct& act, double headingChange, int32_t n);
// Throttle, gear and flaps above / below the category's approach height.
void climbControls(LiveAct& act);
void approachControls(LiveAct& act);
// One ground segment of the landing roll-out.
void rollOutStep(LiveAct& act);
// Whether some live act in the simulator is flaring and not yet down.
bool gf_someActFlaring();
// The spoilers handle and both throttle levers, in percent.
void lf_setControls(const LiveAct& act, double spoilers, double lever);

// ---- Ground legs ----

void startRotation(LiveAct& act);
bool allAirborneAhead(const LiveAct& act);
bool allAboveVrAhead(const LiveAct& act);
void pullOut(LiveAct& act);
void pushBack(LiveAct& act);

// ---- Dry buffer ----

void addExtrapolatedEntry(LiveAct& act, int32_t count);

// ---- Arrival at stands (traffic/stand_arrival.cpp) ----

// A stopped taxiing act may be given a stand.
void stopCheck(LiveAct& act);
// The act reached the end of its path to a stand.
void arriveAtStand(LiveAct& act);
