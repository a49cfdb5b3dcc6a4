/*
 * Reads elements of a record array so that missing or mistyped ones become null, an empty text or
 * 0, while a record that is no array throws.
 */
#include "realtraffic/rt_json.h"

#include <sstream>

#include "foundation/geometry.h"

namespace zor {

const nlohmann::json& gf_rtElement(const nlohmann::json& record, size_t i)
{
    static const nlohmann::json null;
    if (!record.is_array())
        throw nlohmann::json::type_error::create(
            305, std::string("cannot use operator[] with a numeric argument with ") + record.type_name(), &record);
    return i < record.size() ? record[i] : null;
}

std::string gf_rtText(const nlohmann::json& element)
{
    return element.is_string() ? element.get<std::string>() : std::string();
}

double gf_rtNumber(const nlohmann::json& element)
{
    return element.is_number() ? element.get<double>() : 0.0;
}

// Reading ends at the first character that is no hex digit: "3Fz" gives 63. A value beyond 32 bits
// gives 4294967295.
uint32_t gf_rtHexValue(const std::string& text)
{
    std::istringstream in(text);
    uint32_t v = 0;
    in >> std::hex >> v;
    return v;
}

bool gf_rtBadPosition(double lat, double lon)
{
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return true;
    return !LatLon{lat, lon}.hasPosition();
}

}  // namespace zor
