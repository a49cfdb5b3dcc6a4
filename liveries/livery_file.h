#pragma once
// output/LiveriesScanned.xml: the stored result of the last livery scan, so that a start-up
// without a new scan reads it back instead of walking the livery folders. Start-up thread only.

#include <pugixml.hpp>

#include "liveries/livery_data.h"

// Writes g_liveries in list order after the meta block; an empty list writes and logs nothing.
void lf_writeLiveriesScanned();

// Appends one "liv" element: airl, type, cargo (only when true), title, atcid (only when set).
void lf_appendLivElement(pugi::xml_node& parent, const LiveryData& livery);

// Replaces g_liveries with the file's records (prio 0), in file order. Throws
// zor::UserErrorException 51 (not loadable), 52 (no top-level liveries) or 533 (no liv);
// g_liveries is empty after any of them.
void lf_readLiveriesScanned();
