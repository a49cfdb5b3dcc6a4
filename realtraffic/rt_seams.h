#pragma once
// Where the readers hand their results to the rest of the program; tests replace them.

#include <cstdint>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "foundation/hooks.h"
#include "refdata/downloads.h"
#include "realtraffic/rt_request.h"

namespace zor {
class RtTrafficClient;
}

// Hand-over of the traffic client's batch with a delay in seconds (gf_scheduleRtBatch).
extern zor::Hook<void(zor::RtTrafficClient&, int32_t)> g_rtScheduleBatchHook;
// A reader ended with an error; true asks for a new authentication (gf_readerStopped).
extern zor::Hook<void(bool)> g_rtReaderStoppedHook;
// The connect time-out and low-speed limit of every RealTraffic transfer (k_rtConnectTimeoutSeconds,
// k_rtLowSpeedBytes, k_rtLowSpeedSeconds); tests of a hung server shorten them.
extern zor::Hook<TransferLimits()> g_rtTransferLimitsHook;
// Every web-API request of gf_rtPost with its arguments (the libcurl transfer); the fuzz
// targets hand the replies over here without a network.
extern zor::Hook<zor::RtTransfer(std::string_view, const std::string&, std::string&, CURL**, bool)> g_rtPostHook;
