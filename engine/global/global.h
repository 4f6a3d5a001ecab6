#ifndef FWR_ENGINE_GLOBAL_GLOBAL_H
#define FWR_ENGINE_GLOBAL_GLOBAL_H

#include <QByteArray>
#include <QDir>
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
    // Registers "dependency.log" in the engine temp directory and reads every
    // master dependency file of the working directory into the store
    // (CMasterDependencies). A malformed component ends the process.
    static void initMasterDependencies();

    // ---- end of master dependencies ----------------------------------------

    // ---- pending: settings statics used by master dependencies -------------
    // (global_pending_md.cpp; to be replaced by the settings block)
    static QDir g_engineTmpDir;         // engine temp directory ("fwr" under a base)
    static bool boffline_mode;          // offline mode (packages on a mounted medium)
    // ---- end of pending: settings statics used by master dependencies ------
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
