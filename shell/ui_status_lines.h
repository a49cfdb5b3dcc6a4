#pragma once
// The status line (transient, yellow on lime) and the error line (sticky, yellow on red) at the
// bottom of the main window. Any thread, at any time after static initialisation, also before the
// window exists. None of them throws; none may be called while holding g_displayMutex.

#include <string>
#include <string_view>

// Shows text as status unless an error is shown (then nothing is stored or logged); logs it when
// logIt is set and the text is not empty. The empty text clears the status.
void gf_setStatus(const std::string& text, bool logIt);
// gf_setStatus with the empty text.
void gf_clearStatus();
// Shows text as error, removes any status, logs "Error {}".
void gf_setError(std::string_view text);
// Removes the error text, then clears the status.
void gf_clearError();

// Seconds a status text stays shown, counted by the per-second step.
inline constexpr int kStatusLifetimeSeconds = 25;
// For the per-second step (running, unpaused flight): counts one second in displaySeconds and
// clears a status text that has been shown for kStatusLifetimeSeconds.
void gf_ageStatusLine();
