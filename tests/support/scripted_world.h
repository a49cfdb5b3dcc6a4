#pragma once
// The world scripted RealTraffic flights fly in, shared by the traffic tests and
// the benchmarks: one installed KLM B738 livery, flat terrain at the airport's
// elevation, the user aircraft north of the airport and a traffic range wide
// enough for the flights. The simulator link must be connected first.

#include <cstdint>
#include <string>

namespace tvnk_test {

class ScriptedWorld {
public:
    // The livery under the title; the user userNorthDeg degrees of latitude north
    // of (lat, lon); the traffic range rangeNm until the world goes.
    ScriptedWorld(const std::string& title, double lat, double lon, double elevation, double userNorthDeg,
                  int rangeNm);
    ~ScriptedWorld();
    ScriptedWorld(const ScriptedWorld&) = delete;
    ScriptedWorld& operator=(const ScriptedWorld&) = delete;

private:
    double m_savedRange = 0;
    int32_t m_savedMetres = 0;
};

}  // namespace tvnk_test
