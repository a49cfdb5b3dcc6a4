#pragma once
// Process entry: single instance, Log.txt, the main window and its message loop.

#include <filesystem>

// The whole life of the process on its first (UI) thread; returns the exit code.
// headless selects the recording window backend instead of the real window.
int wWinMain(bool headless);
int lf_runApplication();
