#pragma once
// The Traffic Reader thread: buffered traffic once, then live traffic every rrl ms.

void TrafficReader();
bool lf_trafficLoop(int& status);
bool lf_requestBufferedTraffic(int& status);
void lf_processBuffer(const char* key, int& index);
// Hands the collected callsigns and hex ids to static parking and stops collecting.
void gf_takeCollectedIds();
