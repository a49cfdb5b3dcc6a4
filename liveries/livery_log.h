#pragma once
// Informational Log.txt lines of the livery subsystem are written only while LOG is ticked;
// warnings go through gf_logWarning whatever LOG says.

#include <string_view>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"

inline void lf_logInfo(std::string_view text)
{
    if (LOG.value())
        gf_logLine(text);
}
