#include "engine/global/global.h"

#include "engine/logger/logger.h"

CLogger *CGlobal::gp_logger = nullptr;
QString CGlobal::g_gLogFilepath;
