#pragma once
// A test that needs a process of its own (to stop or kill it at a chosen moment) runs one test of
// its own binary again as a child.
#include <string>
#include <sys/types.h>
#include <vector>

namespace tvnk_test {

// Starts this test binary with only the named test (disabled ones included), its environment
// extended by the "NAME=value" entries given (they replace variables of those names). With
// quiet, the child's standard output goes to /dev/null. Returns the child's pid, -1 on failure.
pid_t spawnSelf(const std::string& testName, const std::vector<std::string>& environment, bool quiet = false);

} // namespace tvnk_test
