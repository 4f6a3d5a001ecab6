#include "engine/global/global.h"

#include "engine/global/engine_constants.h"

// Keys read "<generation>_<arch>_<os major or distribution>_<os minor or
// release>" (newer Windows releases add "_<release year>"); values read
// "<arch>/<channel driver dir>/<generation>[/<os name>]". The rows come from
// the product data of the management-processor generations; none ship with
// this build, so the table is empty.
QHash<QString, QString> CGlobal::buildServerSupportKeyToVEXADirMap()
{
    QHash<QString, QString> map;
    return map;
}

const QHash<QString, QString> CGlobal::g_serverSupportKeyToVEXADirMap =
    CGlobal::buildServerSupportKeyToVEXADirMap();
