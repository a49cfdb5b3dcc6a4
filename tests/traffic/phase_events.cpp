/*
 * Turns client events into words in list order, one word per event, except that seven light events
 * in a row fold into one. The prefix overload runs the full conversion first and filters
 * afterwards, so it works on folded light sets too.
 */
#include "phase_events.h"

#include "simlink/sim_ids.h"

std::vector<std::string> phaseEvents(const std::vector<SimClientEvent>& events)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < events.size(); ++i) {
        const SimClientEvent& e = events[i];
        const std::string data = std::to_string(e.data);
        switch (e.eventId) {
        case EVT_FLAPS:
            out.push_back("FLAPS " + data);
            break;
        case EVT_GEAR:
            out.push_back("GEAR " + data);
            break;
        case EVT_THROTTLE:
            out.push_back("THROTTLE " + data);
            break;
        case EVT_SPOILERS:
            out.push_back("SPOILERS " + data);
            break;
        case EVT_ENGINE_AUTO_START:
            out.push_back("START");
            break;
        case EVT_CABIN_LIGHTS:
            out.push_back("CABIN " + data);
            break;
        case EVT_NAV_LIGHTS:
            // The next six events are taken as the rest of the set by position, without a look at
            // their ids. With fewer than six left, the nav light falls through to the default and
            // reads as "EVENT".
            if (i + 6 < events.size()) {  // a whole light set
                std::string bits;
                for (size_t k = i; k < i + 7; ++k)
                    bits += std::to_string(events[k].data);
                out.push_back("LIGHTS " + bits);
                i += 6;
                break;
            }
            [[fallthrough]];
        default:
            out.push_back("EVENT " + std::to_string(e.eventId) + " " + data);
            break;
        }
    }
    return out;
}

std::vector<std::string> phaseEvents(const std::vector<SimClientEvent>& events, const std::string& prefix)
{
    std::vector<std::string> out;
    for (std::string& word : phaseEvents(events))
        if (word.rfind(prefix, 0) == 0)
            out.push_back(std::move(word));
    return out;
}
