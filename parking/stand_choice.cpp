// The likely stand of an aircraft that was not seen parking: searches of passes over the stand
// table by kind, then a seeded shuffle and a stable sort that leave ties to the shuffle.

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "foundation/random.h"
#include "parking/stand_options.h"
#include "parking/stands.h"

namespace {

constexpr double kNmPerMetre = 1.0 / 1852.0;
// Radii are in nm, so metre values are converted. A stand may be up to 1.8 m smaller in radius
// than the aircraft and still fit.
constexpr double kSizeTolerance = 1.8 * kNmPerMetre;
constexpr double kLargeAircraft = 17.8 * kNmPerMetre;

// Ranked filters by size step and match, Unranked by match alone, and Every accepts each stand
// that passes the conditions.
enum class Ranking { Ranked, Unranked, Every };

struct Pass {
    std::function<bool(const Parkpos&)> considered;
    bool fit;
    bool free;
    Ranking ranking;
};

class Choice {
public:
    // The aircraft is kept by reference and must outlive this object. Size differences are graded
    // in steps of 14 m for a radius up to 17.8 m, and of 21 m above that.
    Choice(WeekTime weekTime, const AcRecord& aircraft)
        : m_weekTime(weekTime), m_aircraft(aircraft),
          m_step((aircraft.radius <= kLargeAircraft ? 14 : 21) * kNmPerMetre)
    {
        m_candidates.reserve(256);
    }

    // Runs the passes in order and stops after the first that yields a candidate.
    bool search(const std::vector<Pass>& passes)
    {
        for (const Pass& pass : passes) {
            run(pass);
            // Stopping here means that the candidates come from a single pass, so their size steps
            // and matches are comparable.
            if (!m_candidates.empty())
                return true;
        }
        return false;
    }

    Parkpos* pick()
    {
        if (m_candidates.empty())
            return nullptr;
        if (m_candidates.size() > 1) {
            // The shuffle must come before the stable sort, which keeps the shuffled order among
            // equals; the other way round the ranking would be lost.
            std::shuffle(m_candidates.begin(), m_candidates.end(), g_randomEngine);
            std::stable_sort(m_candidates.begin(), m_candidates.end(),
                             [](const StandCandidate& a, const StandCandidate& b) {
                                 // A match with a learned option outranks size; among equals the
                                 // closer size wins.
                                 return a.match != b.match ? a.match > b.match : a.sizeStep < b.sizeStep;
                             });
        }
        return lf_findParkposById(m_candidates.front().standId);
    }

private:
    bool fits(const Parkpos& p) const { return p.radius >= m_aircraft.radius - kSizeTolerance; }
    int32_t sizeStep(const Parkpos& p) const
    {
        // For an aircraft of 15 m, a stand of 20 m gives 5/14, rounded to 0, and one of 30 m gives
        // 15/14, rounded to 1. A stand within the undersize tolerance also rounds to 0.
        return static_cast<int32_t>(std::lround((p.radius - m_aircraft.radius) / m_step));
    }
    int32_t match(const Parkpos& p) const
    {
        return lf_hasMatchingRealOpt(p.opts, m_aircraft.identity.callsign, m_aircraft) ? 1 : 0;
    }

    // A running filter in table order: a later stand must be at least as good as the bests so far.
    void run(const Pass& pass)
    {
        int32_t bestStep = 100;
        int32_t bestMatch = 0;
        for (const Parkpos& p : g_parkposList) {
            // Free means that no learned option covers the half-hour; the stand's occupied,
            // reserved and blocked flags are not read here.
            if (!pass.considered(p) || (pass.fit && !fits(p)) || (pass.free && !lf_freeAtSlot(p.opts, m_weekTime)))
                continue;
            const int32_t m = match(p);
            switch (pass.ranking) {
            case Ranking::Ranked: {
                const int32_t step = sizeStep(p);
                // Both conditions must hold. Steps 2, 1, 3, 1 with equal matches keep 2, 1 and 1;
                // the early 2 stays in the list, and pick sorts it behind.
                if (step <= bestStep && m >= bestMatch) {
                    bestStep = step;
                    bestMatch = m;
                    m_candidates.push_back(StandCandidate{p.id, step, m});
                }
                break;
            }
            case Ranking::Unranked:
                if (m >= bestMatch) {
                    bestMatch = m;
                    m_candidates.push_back(StandCandidate{p.id, 0, m});
                }
                break;
            case Ranking::Every:
                m_candidates.push_back(StandCandidate{p.id, 0, m});
                break;
            }
        }
    }

    WeekTime m_weekTime;
    const AcRecord& m_aircraft;
    double m_step;
    std::vector<StandCandidate> m_candidates;
};

std::vector<Pass> lf_regularPasses(bool ramp)
{
    auto considered = [ramp](const Parkpos& p) { return !p.cargo && !p.heli && (p.ramp != 0) == ramp; };
    // If no free stand is large enough, the second pass accepts any free one of the kind, whatever
    // its size.
    return {{considered, true, true, Ranking::Ranked}, {considered, false, true, Ranking::Unranked}};
}

std::vector<Pass> lf_cargoPasses()
{
    auto cargo = [](const Parkpos& p) { return p.cargo && !p.heli; };
    auto anyButHeli = [](const Parkpos& p) { return !p.heli; };
    // Cargo stands of any size are tried before other stands, and helicopter stands are never
    // used.
    return {{cargo, true, true, Ranking::Ranked},
            {cargo, false, true, Ranking::Unranked},
            {anyButHeli, true, true, Ranking::Ranked},
            {anyButHeli, false, true, Ranking::Unranked}};
}

std::vector<Pass> lf_helicopterPasses()
{
    auto heli = [](const Parkpos& p) { return p.heli != 0; };
    auto ramp = [](const Parkpos& p) { return p.ramp != 0; };
    // The last two passes give up the free condition but not the size, so a helicopter may get a
    // stand that an option already covers.
    return {{heli, true, true, Ranking::Ranked},
            {ramp, true, true, Ranking::Ranked},
            {heli, true, false, Ranking::Every},
            {ramp, true, false, Ranking::Every}};
}

WeekTime lf_nextSlot(WeekTime weekTime)
{
    int day = gf_weekTimeDay(weekTime);
    int slot = gf_weekTimeSlot(weekTime) + 1;
    // Slot 47 of day 7 becomes slot 0 of day 1.
    if (slot > 47) {
        slot = 0;
        day = day >= 7 ? 1 : day + 1;
    }
    return gf_makeWeekTime(day, slot);
}

} // namespace

Parkpos* lf_chooseStand(WeekTime weekTime, const AcRecord& aircraft, bool nextSlotFallback)
{
    Choice choice(weekTime, aircraft);
    if (aircraft.category == 5) {
        choice.search(lf_helicopterPasses());
    } else if (aircraft.cargo) {
        choice.search(lf_cargoPasses());
    } else if (aircraft.category == 0 || aircraft.category == 1 || aircraft.identity.airline == "PVT") {
        // Only ramp stands are searched here; there is no second search among the others.
        choice.search(lf_regularPasses(true));
    } else {
        const std::string icao = gf_parkAirportIcao();
        // Airports whose code starts with K always try non-ramp stands first; elsewhere about one
        // draw in ten starts with the ramps. Either way the other kind follows if nothing is
        // found.
        const bool nonRampFirst = (!icao.empty() && icao.front() == 'K') || g_randomEngine() % 100 >= 10;
        if (!choice.search(lf_regularPasses(!nonRampFirst)))
            choice.search(lf_regularPasses(nonRampFirst));
    }
    if (Parkpos* stand = choice.pick())
        return stand;
    // Only a table of at most 10 stands gets a second try, one half-hour later. Passing false
    // limits it to one.
    if (nextSlotFallback && g_parkposList.size() < 11)
        return lf_chooseStand(lf_nextSlot(weekTime), aircraft, false);
    return nullptr;
}
