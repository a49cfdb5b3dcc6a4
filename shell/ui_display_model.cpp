// The display model object and its restart reset.
#include "shell/ui_display_model.h"

// Defines the one display model object, its lock and the reset that a restart needs. The
// constructor sets its flag after all members are initialised, so a reader can tell when the model
// is ready. Resetting empties the texts under the lock and then sets the atomics back one by one.
zor::MainWindow::MainWindow()
{
    constructed.exchange(true);
}

MainWindow g_mainWindow;
// Must stay below g_mainWindow: objects in one source file are initialised in order, and this
// reference binds to its member.
std::mutex& g_displayMutex = g_mainWindow.g_displayMutex;

void gf_invalidate(const platform::Rect& region)
{
    platform::invalidate(region);
}

void gf_resetDisplayModel()
{
    MainWindow& w = g_mainWindow;
    {
        // Held only for the texts and the two status timers, which belong together; the atomics
        // below need no lock.
        std::lock_guard lock(g_displayMutex);
        w.statusText.clear();
        w.errorText.clear();
        w.displaySeconds = 0;
        w.statusSecond = 0;
        w.qfText.clear();
        w.userStandText.clear();
        w.parkAirportNameText.clear();
        w.parkPublisherText.clear();
        w.simText.clear();
        w.g_rtLicenseText.clear();
        w.userTitleText.clear();
    }
    w.rtLampDark = true;
    w.g_rtLamp = false;
    w.parkFileLoaded = false;
    w.simLamp = false;
    w.flightRunningShown = false;
    w.userSpanKnown = true;
    w.handmade = false;
    w.timeShiftLabelsActive = true;
    w.wantedStatics = 0;
    w.parkedStaticCount = 0;
    w.g_qnhShown = 0;
    w.apfUpdatesShown = 0;
    w.liveCount = 0;
    w.parkedLiveCount = 0;
    w.standCount = 0;
    w.staticAverageFit = -1.0F;
    w.liveAverageFit = -1.0F;
    w.staticParkingBusy = false;
    w.g_trafficLamp = 3;
    w.g_weatherLamp = 3;
}

void lf_showRenewalMinutes(int minutes)
{
    g_mainWindow.renewalMinutes = minutes;
    gf_invalidate(settingsPanelRect);
}
