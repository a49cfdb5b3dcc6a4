#pragma once
// The RealTraffic stand-in for tests outside the RealTraffic suite too: the server on a loopback
// port picked at run time, the program's API base pointing at it, its stamps taken from the clock
// seam, and both clients, the display fields and the record filters at their start values before
// and after.

#include "tools/rtserver/rt_server.h"

namespace tvnk_test {

// Both clients, the display fields and the record filters back to their start values.
void resetRtClientState();

class RtStandIn {
public:
    RtStandIn();
    ~RtStandIn();
    RtStandIn(const RtStandIn&) = delete;
    RtStandIn& operator=(const RtStandIn&) = delete;

    rtsim::Server server;
};

}  // namespace tvnk_test
