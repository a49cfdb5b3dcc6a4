#pragma once
// Where the readers hand their results to the rest of the program; tests replace them.

#include <cstdint>

#include "foundation/hooks.h"

namespace zor {
class RtTrafficClient;
}

// Hand-over of the traffic client's batch with a delay in seconds (gf_scheduleRtBatch).
extern zor::Hook<void(zor::RtTrafficClient&, int32_t)> g_rtScheduleBatchHook;
// A reader ended with an error; true asks for a new authentication (gf_readerStopped).
extern zor::Hook<void(bool)> g_rtReaderStoppedHook;
