/*
 * Selects the rpm tool for the shared batch worker, whose run() does the work of processRpms().
 */
#include "engine/baseline/rpmprocessing/rpmprocessing.h"

CRpmProcessing::CRpmProcessing(const SBaseLineParams &params, const QString &logFile)
    : CPackageBatchWorker(Tool::Rpm, params, logFile)
{
}

CRpmProcessing::~CRpmProcessing() = default;

void CRpmProcessing::processRpms()
{
    run();
}
