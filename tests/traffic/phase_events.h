#pragma once
// Client events of the flight phases as short words, so that a test compares
// whole sequences: "FLAPS 16383", "GEAR 1", "THROTTLE 4914", "SPOILERS 0",
// "START", "CABIN 0" and a light set as "LIGHTS 1101011" (nav, beacon,
// landing, taxi, strobes, logo, cabin).

#include <string>
#include <vector>

#include "simlink/sim_queues.h"

std::vector<std::string> phaseEvents(const std::vector<SimClientEvent>& events);
// Only the words that start with the prefix.
std::vector<std::string> phaseEvents(const std::vector<SimClientEvent>& events, const std::string& prefix);
