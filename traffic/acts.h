#pragma once
// The injected aircraft ("acts"): the record head shared by live and static
// aircraft, the static act and the live act with its play-out buffer.

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/geometry.h"
#include "foundation/identity.h"

// Status of an act (stored as int32 in the act).
enum ActStatus : int32_t {
    WaitingForCreation = 0,
    CreationRequested = 1,
    InSim = 2,
    Recreating = 3,
    Removing = 4,
};

// Phase of a live act (stored as int32 in the act).
enum LivePhase : int32_t {
    PushBack = 0,
    PushedBack = 1,
    Taxi = 2,
    TakeOff = 3,
    Airborne = 4,
    TaxiToStand = 5,
    Parked = 6,
    New = 7,
};

// Ids above this are live acts (RealTraffic hex ids), at or below static ones.
inline constexpr int32_t kMaxStaticActId = 10000;

// One timed position of a live aircraft; also the position part of every
// parsed RealTraffic record.
struct PosEntry {
    double lat = 0;            // degrees
    double lon = 0;            // degrees
    double bank = 0;           // radians
    uint8_t bankValid = 0;
    double trueHeading = 0;    // radians
    uint8_t trueHeadingValid = 0;
    double altitude = 0;       // feet, 0 on the ground
    double groundSpeed = 0;    // knots
    double track = 0;          // degrees
    double verticalSpeed = 0;  // feet per minute
    double airspeed = 0;       // knots
    int32_t dueCycle = 0;      // traffic cycle at which the act is to be here
    uint8_t airborne = 0;
    uint8_t stationary = 0;
    uint8_t headingFlag = 0;   // heading data usable near the ground (ADS-B true heading)

    LatLon position() const { return LatLon{lat, lon}; }
};

// Quadratic Bezier curve in local metres around an origin; none while the
// control point is NaN.
struct CurveSegment {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double originLat = 0;
    double originLon = 0;
    double t0 = kNone;
    double endNorth = 0;
    double endEast = 0;
    double t1 = kNone;
    double controlEast = kNone;
    double controlNorth = kNone;

    bool isSet() const { return !std::isnan(controlEast) && !std::isnan(controlNorth); }
};

// Who the aircraft is and how it behaves; fixed at creation.
struct AcRecord {
    AcIdentity identity;
    int32_t category = 2;
    double radius = 0;          // half wing span, nm
    double staticCg = 0;        // feet
    double staticPitch = 0;     // radians
    double rotationPitch = 0;   // radians, negative is nose up
    double climbPitch = 0;      // radians, negative is nose up
    double turnRate = 0;        // radians per cycle
    double legTurnRate = 0;     // radians per cycle
    double climbCap = 0;        // feet per cycle
    double pushSpeed = 0;       // knots
    std::string_view liveryTitle;  // view into the livery catalogue
    int32_t id = 0;
    int32_t flareSteps = 0;
    int32_t deRotationSteps = 0;
    int32_t rotationSteps = 0;
    int32_t climbSteps = 0;
    uint8_t cargo = 0;
    uint8_t reversers = 0;
};

// The record of a new act from an aircraft identity, which is moved in (the
// caller's identity is left empty): size and category from the type, the
// per-category step counts and the two jittered pitch angles. The live-only
// values stay 0; the intake sets them.
AcRecord gf_initAcFromIdentity(AcIdentity& identity);

// Copies every field of the record head, the livery as a view.
inline void gf_copyAcRecord(AcRecord& target, const AcRecord& source)
{
    target = source;
}

struct Act : AcRecord {
    int32_t objectId = 0;       // simulator object id, 0 while none
    double standLat = 0;
    double standLon = 0;
    double standHeading = 0;    // radians
    uint64_t parkedSlot = 0;    // WeekTime, 0 when none
    int32_t ptHexId = 0;
    int32_t standId = 0;
    int32_t status = WaitingForCreation;
    int32_t throttleIndex = 5;  // none sent yet
    int32_t flapsIndex = 4;     // none sent yet
    uint8_t cargoStand = 0;
    int32_t source = 1;         // 1 learned stand option, 0 RealTraffic parked traffic
    uint8_t removeWhenCreated = 0;
    uint8_t deleteFlag = 0;

    // The act has no stand any more: place, heading, number and cargo mark cleared.
    void forgetStand()
    {
        standLat = 0;
        standLon = 0;
        standHeading = 0;
        standId = 0;
        cargoStand = 0;
    }
};

struct StaticAct : Act {
    StaticAct() = default;
    StaticAct(const AcRecord& record, int32_t standNumber, double lat, double lon, double heading,
              uint8_t onCargoStand)
    {
        gf_copyAcRecord(*this, record);
        standLat = lat;
        standLon = lon;
        standHeading = heading;
        standId = standNumber;
        cargoStand = onCargoStand;
    }
};

struct LiveAct : Act {
    // Position payload sent to the simulator every cycle.
    double lat = 0;
    double lon = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    double altitude = 0;
    double verticalSpeed = 0;   // feet per second
    double airspeed = 0;

    std::deque<PosEntry> buffer;
    double lastRtTime = 0;
    double staticCheckLat = 0;
    double staticCheckLon = 0;
    int64_t parkedSince = 0;    // 100-ns ticks since 1970
    int32_t extrapolationCount = 0;
    int32_t holdStartCycle = 0;
    int32_t createSentCycle = -1;  // traffic cycle at which its creation reached the link; -1 before
    int32_t phase = New;
    int32_t previousPhase = New;

    uint8_t seenAtStand = 0;
    uint8_t onGround = 0;
    uint8_t flightPlanSet = 0;
    uint8_t userHold = 0;
    uint8_t recreated = 0;
    uint8_t holding = 0;

    double latStep = 0;
    double lonStep = 0;
    double pitchStep = 0;
    double bankStep = 0;
    double headingStep = 0;
    double altitudeStep = 0;
    double legVerticalSpeed = 0;
    double legSpeed = 0;

    CurveSegment curve;
    double curveProgress = 0;
    double curveProgressStep = 0;
    double curveTurnDeg = 0;

    PosEntry pendingPushEntry;
    double lastStopLat = 0;
    double lastStopLon = 0;
    int32_t earlyWindow = 1000;
    int32_t lateWindow = 1000;
    int32_t pushStage = 0;
    int32_t takeOffCounter = 1;
    int32_t standLeaveCount = 0;
    double legTrack = 0;
    double heightAgl = 2500;
    double heightOverRunway = 0;
    double touchdownHeading = 0;
    double pushedBackDistance = 0;
    double standDistFirst = 0;
    double standDistLast = 0;
    double groundTurnDeg = 0;
    std::optional<double> keptHeading;
    uint8_t pushTurnClockwise = 0;
    uint8_t pushTurnKnown = 0;
    double groundElevation = 0;
    uint8_t groundElevationKnown = 0;
    int32_t flareStage = 0;

    uint8_t onApproach = 0;
    uint8_t landedHere = 0;
    uint8_t towed = 0;
    uint8_t climbConfigSet = 0;
    uint8_t takeOffRoll = 0;
    uint8_t highLightsSet = 0;
    uint8_t lowLightsSet = 0;
    uint8_t deRotating = 0;
    uint8_t rollingOut = 0;
    uint8_t leaveStandPending = 0;
    uint8_t groundTurning = 0;

    LiveAct() = default;
    LiveAct(const PosEntry& first, const AcRecord& record, double rtTime)
    {
        gf_copyAcRecord(*this, record);
        lastRtTime = rtTime;
        buffer.push_back(first);
    }
};
