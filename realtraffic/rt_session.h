#pragma once
// The RealTraffic session: authentication at each start, sign-off at exit.

// Start-up thread, once per start, after the query box and before the readers.
// Throws zor::UserErrorException 402/404/405 and zor::SysErrorException 500.
void gf_authenticateRt();
// One authentication request on the weather client; true when accepted. status is
// set only when the API refused the licence.
bool lf_authenticate(int& status);
// Exit thread, after the readers were stopped. Throws nothing.
void gf_deauthenticateRt();
