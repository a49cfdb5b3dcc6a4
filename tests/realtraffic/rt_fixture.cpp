/*
 * Sets up and clears away what the RealTraffic client tests run in, and records what the reader
 * threads hand over. Env opens the log and, at its end, tells both readers to stop before the
 * server and the log are closed. The two recorders put themselves into the readers' hooks; because
 * those may run on reader threads, the lists are written and copied under a mutex.
 */
#include "tests/realtraffic/rt_fixture.h"

#include <chrono>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/weather_reader.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace rt_test {

Env::Env() { gf_openLog(); }

Env::~Env()
{
    // Only asks the readers to stop; a test that started threads has to join them before Env ends.
    g_rtTrafficClient.stop = true;
    g_rtWeatherClient.stop = true;
    server.stop();
    gf_closeLog();
}

std::string Env::log() const { return tvnk_test::readBytes(dir / "Log.txt"); }

int64_t Env::nowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(clock.steadyNow().time_since_epoch()).count();
}

std::string Env::statusText() const
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.statusText;
}

std::string Env::errorText() const
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.errorText;
}

BatchRecorder::BatchRecorder()
    : m_hook(g_rtScheduleBatchHook, [this](zor::RtTrafficClient& client, int32_t delay) {
          std::lock_guard lock(m_mutex);
          m_batches.push_back({delay, client.live});
          // The hook does here what the receiver of a batch must do: an empty batch resets the
          // data time, and the list is cleared so that the next batch does not repeat its records.
          if (client.live.empty()) client.rtTime = 0;
          client.live.clear();
      })
{
}

std::vector<BatchRecorder::Batch> BatchRecorder::batches() const
{
    std::lock_guard lock(m_mutex);
    return m_batches;
}

StopRecorder::StopRecorder()
    : m_hook(g_rtReaderStoppedHook, [this](bool reauthenticate) {
          std::lock_guard lock(m_mutex);
          m_reports.push_back(reauthenticate);
      })
{
}

std::vector<bool> StopRecorder::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

std::string reply(int status, const std::string& members)
{
    // The comma is added only when members follow: status 200 alone gives {"status":200}.
    return "{\"status\":" + std::to_string(status) + (members.empty() ? "" : "," + members) + "}";
}

}  // namespace rt_test
