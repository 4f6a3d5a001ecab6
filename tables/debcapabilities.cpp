/*
 * Declares the provided and required DEB capability rows through one shared helper, so the two
 * classes differ here only in class name and capability kind.
 */
#include "tables/debcapabilities.h"

#include "tables/packagecapability.h"

CDEBProvides::CDEBProvides() : CHIntentInheritor()
{
    declarePackageCapability(*this, QStringLiteral("CDEBProvides"), CapabilityKind::Provided);
}

CDEBPrereq::CDEBPrereq() : CHIntentInheritor()
{
    declarePackageCapability(*this, QStringLiteral("CDEBPrereq"), CapabilityKind::Required);
}

static CRegisterHelper<CDEBProvides> s_registerCDEBProvides(QStringLiteral("CDEBProvides"));
static CRegisterHelper<CDEBPrereq> s_registerCDEBPrereq(QStringLiteral("CDEBPrereq"));
