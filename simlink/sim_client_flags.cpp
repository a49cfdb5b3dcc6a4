// Process-wide flags of the SimConnect client thread.
#include "simlink/sim_client.h"

std::atomic<std::uint8_t> g_beforeSimConnect{1};
