/*
 * Binds the shared batch worker to the Deb tool; processDebs() hands straight over to run().
 */
#include "engine/baseline/debprocessing/debprocessing.h"

CDebProcessing::CDebProcessing(const SBaseLineParams &params, const QString &logFile)
    : CPackageBatchWorker(Tool::Deb, params, logFile)
{
}

CDebProcessing::~CDebProcessing() = default;

void CDebProcessing::processDebs()
{
    run();
}
