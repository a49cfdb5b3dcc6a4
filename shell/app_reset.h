#pragma once
// The reset of the run state before a restart starts the run again.

#include "shell/app_exit.h"
#include "shell/app_reporter.h"

// One step of the exit sequence: a failure is reported and the next step still runs, so
// the program can always close.
template <class F>
void lf_exitStep(F&& step)
{
    try {
        step();
    } catch (...) {
        lf_reportException("FinalExit");
    }
}

// Runs only after the threads of the old run and its simulator connection have ended.
void lf_resetRunState(ExitReason reason);
