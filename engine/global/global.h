#ifndef FWR_ENGINE_GLOBAL_GLOBAL_H
#define FWR_ENGINE_GLOBAL_GLOBAL_H

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class CLogger;

// Engine-wide settings, paths and helpers. Every member is static.
//
// The class is split over several source files, one per area; each area keeps
// its declarations in its own block below.
class CGlobal
{
public:
    // ---- settings and start-up (global.cpp) -------------------------------
    static CLogger *gp_logger;          // the "Global" logger; null until set up
    static QString g_gLogFilepath;      // path of the main log (engine.log)

    // ---- end of settings and start-up --------------------------------------

    // ---- command runner (global_exec.cpp) ----------------------------------

    // ---- end of command runner ---------------------------------------------

    // ---- file and directory utilities (global_file.cpp) --------------------

    // ---- end of file and directory utilities -------------------------------

    // ---- text, address and identifier utilities (global_text.cpp) ----------

    // ---- end of text, address and identifier utilities ---------------------

    // ---- master dependencies (global_masterdeps.cpp) -----------------------

    // ---- end of master dependencies ----------------------------------------

    // ---- shared constants (global_constants.cpp) ---------------------------
    // Relative directory of the management processor's channel driver per
    // generation, architecture and operating system; built once at start-up.
    static const QHash<QString, QString> g_serverSupportKeyToVEXADirMap;
    static QHash<QString, QString> buildServerSupportKeyToVEXADirMap();

    // ---- end of shared constants -------------------------------------------

    // ---- product rules (engine/common/product/global_product.cpp) ----------
    // Service-hosted operating mode. Nothing in this worker sets it; the
    // product matching reads it.
    static bool g_tarselMode;

    // ---- end of product rules ----------------------------------------------
};

// Writes one entry to a log file through the global logger, when it exists.
// LEVEL: 0 info, 1 warn, 2 error, 3 debug.
#define FWR_LOG(LOGFILE, LEVEL, MESSAGE)                                              \
    do {                                                                              \
        if (CGlobal::gp_logger)                                                       \
            CGlobal::gp_logger->log((LOGFILE), (LEVEL), QByteArray(__FILE__), __LINE__, \
                                    (MESSAGE));                                       \
    } while (0)

// The same with the marker 8 that the component readers and the pipeline pass.
#define FWR_LOG8(LOGFILE, LEVEL, MESSAGE)                                             \
    do {                                                                              \
        if (CGlobal::gp_logger)                                                       \
            CGlobal::gp_logger->log((LOGFILE), (LEVEL), QByteArray(__FILE__), __LINE__, \
                                    (MESSAGE), 8);                                    \
    } while (0)

#endif
