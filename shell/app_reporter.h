#pragma once
// The one reporter of the thread tops (start-up, main loop, exit sequence).

#include <string_view>

// Call only inside a catch handler: rethrows the exception in flight and decides by its
// kind what the error line shows and whether the program exits with SYSTEM ERROR.
void lf_reportException(std::string_view functionName);
