/*
 * Supplies the DEB side's texts and row class names to the shared metadata worker, whose base
 * class does the whole run. The constructor only binds the Deb kind and this table to the caller's
 * parameters.
 */
#include "engine/baseline/debmetaprocessing/debmetaprocessing.h"

namespace {

// Filled by position, so the order must match STexts exactly. Texts holding %1 get one argument
// from the worker.
const CMetaProcessingWorker::STexts kDebTexts = {
    ".deb",
    "Entered processDebComponents()",
    "meta DEB components count = [%1]",
    "Unable to populate deb info",
    "Deb meta processing primary.xml from [%1]",
    "Stopping populate DEB information as the Abort Baseline is in progress while reading the "
    "primary xml[%1]",
    "Processing [%1] DEB components that are missing in primary.xml",
    "HSharedPtr debPtr dynamic cast to type CComponent lp_comp failed",
    "DEB meta processing primary.xml from [%1] completed",
    "DEB Meta object clean up.",
    "Didn't get the requires for the deb [%1] from primary.xml",
    "Invoked CDebMetaProcessing::populateProvidesAndPrerequisites for DEB %1",
    "CDEBProvides",
    "CDEBPrereq",
};

} // namespace

CDebMetaProcessing::CDebMetaProcessing(const SBaseLineParams &params, const QString &primaryPath,
                                       const QString &logFile, CBaseLineObjectProcessorUtil *util)
    : CMetaProcessingWorker(Kind::Deb, kDebTexts, params, primaryPath, logFile, util)
{
}

CDebMetaProcessing::~CDebMetaProcessing() = default;
