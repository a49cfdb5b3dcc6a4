#pragma once
// The reset of the run state before a restart starts the run again.

#include "shell/app_exit.h"

// Runs only after the threads of the old run and its simulator connection have ended.
void lf_resetRunState(ExitReason reason);
