// The record head of a new act.

#include "traffic/acts.h"

#include <utility>

#include "foundation/geometry.h"
#include "foundation/random.h"
#include "refdata/dbase_queries.h"
#include "traffic/categories.h"

AcRecord gf_initAcFromIdentity(AcIdentity& identity)
{
    AcRecord r;
    r.identity = std::move(identity);
    // Moving may leave old values behind, plain numbers above all, so the caller's identity is
    // reset; from here on the type is read from r.
    identity = AcIdentity{};
    r.radius = gf_halfSpan(r.identity.type);
    r.category = gf_acCategory(r.identity.type);
    // A negative category turns into a huge index, which at() answers with an exception.
    const auto c = static_cast<size_t>(r.category);
    r.flareSteps = k_flareSteps.at(c);
    r.deRotationSteps = k_deRotationSteps.at(c);
    r.rotationSteps = k_rotationSteps.at(c);
    r.climbSteps = k_climbSteps.at(c);
    r.rotationPitch = gf_randomPercent(k_rotationPitchDeg.at(c), 2.5) * k_degToRad;
    r.climbPitch = gf_randomPercent(k_climbPitchDeg.at(c), 5) * k_degToRad;
    return r;
}
