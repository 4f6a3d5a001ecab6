/*
 * Sets up the shared metadata worker for RPM packages: the constructor passes it the Rpm kind and
 * a table of texts, and the base class does the run, reporting back through overrides that emit
 * this class's signals.
 */
#include "engine/baseline/rpmmetaprocessing/rpmmetaprocessing.h"

namespace {

// Values are matched to the fields of STexts by position, so a new or moved entry must follow the
// order declared there.
const CMetaProcessingWorker::STexts kRpmTexts = {
    ".rpm",
    "Entered processRPMComponents()",
    "meta RPM components count = [%1]",
    "Unable to populate rpm info",
    "RPM meta processing primary.xml from [%1]",
    "Stopping populate RPM informaiton as the Abort Baseline is in progress while reading the "
    "primary xml[%1]",
    "Processing [%1] RPM components that are missing in primary.xml",
    "HSharedPtr rpmPtr dynamic cast to type CComponent lp_comp failed",
    "RPM meta processing primary.xml from [%1] completed",
    "RPM Meta object clean up.",
    "Didn't get the requires for the rpm [%1] from primary.xml",
    "Invoked CRpmMetaProcessing::populateProvidesAndPrerequisites for RPM %1",
    "CRPMProvides",
    "CRPMPrereq",
};

} // namespace

CRpmMetaProcessing::CRpmMetaProcessing(const SBaseLineParams &params, const QString &primaryPath,
                                       const QString &logFile, CBaseLineObjectProcessorUtil *util)
    : CMetaProcessingWorker(Kind::Rpm, kRpmTexts, params, primaryPath, logFile, util)
{
}

CRpmMetaProcessing::~CRpmMetaProcessing() = default;
