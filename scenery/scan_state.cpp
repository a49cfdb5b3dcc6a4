// Process-wide state of the airports scan that the state panels read.

#include "scenery/scenery.h"

std::atomic<int> g_offlineLearningCount{0};
