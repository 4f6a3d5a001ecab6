/*
 * Defines both RPM capability classes by handing their name and kind to one shared function.
 */
#include "tables/rpmcapabilities.h"

#include "tables/packagecapability.h"

CRPMProvides::CRPMProvides() : CHIntentInheritor()
{
    // Provided adds isSupplement, which a CRPMPrereq row does not have.
    declarePackageCapability(*this, QStringLiteral("CRPMProvides"), CapabilityKind::Provided);
}

CRPMPrereq::CRPMPrereq() : CHIntentInheritor()
{
    declarePackageCapability(*this, QStringLiteral("CRPMPrereq"), CapabilityKind::Required);
}

static CRegisterHelper<CRPMProvides> s_registerCRPMProvides(QStringLiteral("CRPMProvides"));
static CRegisterHelper<CRPMPrereq> s_registerCRPMPrereq(QStringLiteral("CRPMPrereq"));
