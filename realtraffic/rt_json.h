#pragma once
// Reading the elements of a RealTraffic record array by index (internal to the client).

#include <string>

#include <nlohmann/json.hpp>

namespace zor {

// Element i of the record; null when missing. Throws when the record is no array.
const nlohmann::json& gf_rtElement(const nlohmann::json& record, size_t i);
// The element's text when it is a string, else "".
std::string gf_rtText(const nlohmann::json& element);
// Its value when it is a JSON number (integer or floating), else 0.
double gf_rtNumber(const nlohmann::json& element);
// Hexadecimal text read as a stream in hex mode reads it; 0 when it starts with no digit.
uint32_t gf_rtHexValue(const std::string& text);
// Not a position: outside -90..90 / -180..180, or inside the no-position box.
bool gf_rtBadPosition(double lat, double lon);

}  // namespace zor
