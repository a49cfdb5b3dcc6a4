#pragma once
// The parts of the 10-ms traffic cycle (main-loop thread); gf_trafficCycle
// itself is declared in traffic/traffic.h.

// Steps every live act, erases the dropped ones and hands the positions over.
void lf_stepLiveActs();
// Swaps the position buffers: without waiting while the simulator runs at 50
// frames per second or less (this cycle's positions are then dropped when the
// link is busy), else waiting for the link.
void lf_handOverPositions();
