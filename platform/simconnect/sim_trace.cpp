// Position traces of AI objects and the dropped ObjectAdded messages of the stand-in.

#include "platform/simconnect/sim_state.h"

namespace simstandin {

namespace detail {

void recordTrace(State& s, const ObjectInfo& o)
{
    if (!s.keepRecords) return;
    std::deque<TracePoint>& trace = s.traces[o.id];
    trace.push_back(TracePoint{s.simTime, o.lat, o.lon, o.altitude, o.pitch, o.bank, o.heading});
    // Trimming after the push keeps at most kMaxTracePoints entries, so a full trace loses its
    // oldest point and retains the newest.
    if (trace.size() > kMaxTracePoints)
        trace.pop_front();
}

bool takeDroppedObjectAdded(State& s)
{
    // The counter is unsigned, so zero must be caught before the decrement or it would wrap.
    // Starting from 2, two calls return true and the third false.
    if (s.droppedObjectAdded == 0)
        return false;
    --s.droppedObjectAdded;
    return true;
}

}  // namespace detail

std::vector<TracePoint> objectTrace(DWORD id)
{
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    auto it = s.traces.find(id);
    if (it == s.traces.end())
        return {};
    return std::vector<TracePoint>(it->second.begin(), it->second.end());
}

void dropObjectAdded(unsigned count)
{
    detail::State& s = detail::state();
    std::lock_guard lock(s.mutex);
    // Counts as configuring the world, so an environment scenario is then ignored; count replaces
    // any remainder instead of adding to it.
    s.configured = true;
    s.droppedObjectAdded = count;
}

}  // namespace simstandin
