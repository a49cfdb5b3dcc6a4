#pragma once
// Run state of the replacement rules (main-loop thread). The rules themselves
// are declared in traffic/traffic.h.

// Forgets the user position at which the ground rule last visited the statics.
void lf_resetUserGroundCheck();
