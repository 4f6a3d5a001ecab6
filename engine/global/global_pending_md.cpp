// Temporary home of settings statics that the master dependency reading
// needs until the settings block provides them.
#include "engine/global/global.h"

QDir CGlobal::g_engineTmpDir;
bool CGlobal::boffline_mode = false;
