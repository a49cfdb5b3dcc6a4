#pragma once
// The SimConnect client thread: what other parts read of its state.

#include <atomic>
#include <cstdint>

// 1 from program start (and again after a restart) until the first successful open of a
// SimConnect connection in this run; the client sets it to 0 by exchange after every open.
extern std::atomic<std::uint8_t> g_beforeSimConnect;
