// Temporary home of settings statics that the command runner, the file
// utilities and the translator read, until the settings area defines them.
#include "engine/global/global.h"

QDir CGlobal::g_engineAppDir;
