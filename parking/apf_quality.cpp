// The quality factor of the loaded stands and the offline-learning test of a stock file.
#include "parking/apf.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "parking/stand_options.h"
#include "refdata/downloads.h"

namespace {

struct KindSum {
    double sum = 0;

    void add(double weight, int n, unsigned days, int halfHours)
    {
        if (n == 0)
            return;
        const double score = 10000.0 + std::min(20 * n, 4000) + 100 * std::popcount(days) +
                             2 * std::min(halfHours, 600);
        sum += weight * score;
    }

    int32_t factor(double weightSum) const
    {
        const double q = std::round(sum / weightSum * 0.00625);  // halves away from zero
        return static_cast<int32_t>(std::clamp(q, 0.0, 100.0));
    }
};

} // namespace

uint64_t gf_packQuality(int32_t real, int32_t soft)
{
    // Through uint32_t: a sign-extended -1 of the low half would wipe the high half.
    return uint64_t{static_cast<uint32_t>(soft)} << 32 | static_cast<uint32_t>(real);
}

int32_t gf_qualityReal(uint64_t quality)
{
    return static_cast<int32_t>(static_cast<uint32_t>(quality));
}

int32_t gf_qualitySoft(uint64_t quality)
{
    return static_cast<int32_t>(static_cast<uint32_t>(quality >> 32));
}

uint64_t lf_QualityFactor()
{
    try {
        if (std::all_of(g_parkposList.begin(), g_parkposList.end(), [](const Parkpos& p) { return p.opts.empty(); }))
            return gf_packQuality(-1, -1);
        double weightSum = 0;
        KindSum real, soft;
        for (const Parkpos& stand : g_parkposList) {
            // The weights compare nautical miles with 7 and 10, so every real stand weighs 0.3 and
            // the factor is the plain mean over the stands; kept as the files were rated.
            const double w = stand.radius <= 7 ? 0.3 : (stand.radius <= 10 ? 1.5 : 1.0);
            weightSum += w;
            int n[2] = {0, 0}, halfHours[2] = {0, 0};
            unsigned days[2] = {0, 0};
            for (const ParkposOpt& o : stand.opts) {
                if (!gf_optInUse(o))
                    continue;
                const int k = o.real != 0 ? 0 : 1;
                ++n[k];
                if (o.day >= 1 && o.day <= 7)
                    days[k] |= 1U << o.day;
                halfHours[k] += std::popcount(o.hh);
            }
            real.add(w, n[0], days[0], halfHours[0]);
            soft.add(w, n[1], days[1], halfHours[1]);
        }
        return gf_packQuality(real.factor(weightSum), soft.factor(weightSum));
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in lf_QualityFactor {}", e.what()));
        return 0;
    }
}

std::string lf_qfText(uint64_t quality)
{
    const int32_t real = gf_qualityReal(quality);
    const int32_t soft = gf_qualitySoft(quality);
    if (real < 0 && soft < 0)
        return "  ";
    if (real < 45)
        return fmt::format("{:2}/{:2}", real, soft);
    return fmt::format("{:2}", real);
}

bool gf_suitableForOfflineLearning(const std::string& icao)
{
    if (!gf_isSafePathComponent(icao)) {
        gf_logWarning(fmt::format("{} Not suitable for offline learning", icao));
        return false;
    }
    const std::filesystem::path target = gf_icaoXmlPath(icao);
    CurlHandle handle;
    const bool downloaded =
        gf_downloadToFile(handle.get(), gf_p3dDownloadBase() + "archive/stock/" + icao + ".xml", target, false);
    pugi::xml_document doc;
    const bool parsed = downloaded && doc.load_file(target.c_str());
    gf_removeFileIfExists(target);
    if (!parsed) {
        gf_logWarning(fmt::format("{} Not suitable for offline learning", icao));
        return false;
    }
    const int real = lf_readIntApfParameter(doc, "Qf_real").value_or(-1);
    const int soft = lf_readIntApfParameter(doc, "Qf_soft").value_or(-1);
    if (real < 0 && soft < 0)
        return false;
    // The stock files give WEEK as a number of weeks; learned files as a boolean.
    const std::optional<int> week = lf_readIntApfParameter(doc, "WEEK");
    return week && *week >= 16;
}
