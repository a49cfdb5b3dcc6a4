#pragma once
// First start of a new version: records the running version, forces the scans after
// an update, and makes sure a RealTraffic licence file exists in the working folder.

void gf_onVersionChange();
// Fills the settings load's version-change hook with gf_onVersionChange.
void gf_installVersionChangeHook();
void lf_createRtLicenseTemplate();
