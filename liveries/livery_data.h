#pragma once
// One scanned livery and the list of a scan. The list belongs to the start-up
// thread: scan tasks fill lists of their own, merged in when they end.

#include <cstdint>
#include <list>
#include <string>

struct LiveryData {
    std::string airl;   // airline code, "PVT" private, "ZZZ" generic
    std::string type;   // ICAO type code, e.g. "A320"
    std::string title;  // the section's title=, unique within one scan
    std::string atcid;  // registration, at most 12 bytes; empty when none
    int32_t prio = 0;   // folder priority 1..10; 0 when read from LiveriesScanned.xml
    bool cargo = false; // atc_parking_types holds "CARGO"

    LiveryData() = default;
    LiveryData(std::string airline, std::string typeCode, std::string titleText, std::string registration,
               int32_t priority, bool isCargo)
        : airl(std::move(airline)), type(std::move(typeCode)), title(std::move(titleText)),
          atcid(std::move(registration)), prio(priority), cargo(isCargo) {}
    LiveryData(LiveryData&&) noexcept = default;
    LiveryData& operator=(LiveryData&&) noexcept = default;
    LiveryData(const LiveryData&) = delete;
    LiveryData& operator=(const LiveryData&) = delete;

    // Equal when every field but prio is equal.
    bool operator==(const LiveryData& o) const
    {
        return title == o.title && airl == o.airl && type == o.type && atcid == o.atcid && cargo == o.cargo;
    }
    // The livery order: airline, type, registration (empty first), title; byte-wise.
    bool operator<(const LiveryData& o) const
    {
        if (int c = airl.compare(o.airl); c != 0)
            return c < 0;
        if (int c = type.compare(o.type); c != 0)
            return c < 0;
        if (int c = atcid.compare(o.atcid); c != 0)
            return c < 0;
        return title.compare(o.title) < 0;
    }
};

// The liveries of the current scan or of LiveriesScanned.xml; emptied once
// they are processed into the catalogue.
extern std::list<LiveryData> g_liveries;
