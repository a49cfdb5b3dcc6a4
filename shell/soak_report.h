#pragma once
// Figures for the soak run (scripts/soak), written only when the environment variable
// TVNK_SOAK_STATUS names a file: once a minute of main-loop time one line of "name=value"
// fields is appended to it (the acts, the objects in the stand-in simulator, the cycle times
// of that minute). Without the variable nothing is measured or written. Main-loop thread only.
#include <chrono>

// After each main-loop cycle, with the time its work took (the wait for the next cycle excluded).
void gf_soakCycleDone(std::chrono::steady_clock::duration work);
// Forgets the figures gathered so far and reads the variable again (a new run's main loop starts).
void gf_resetSoakReport();
