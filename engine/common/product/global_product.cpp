/*
 * Holds the flag that, when set, skips product path comparison.
 */
#include "engine/global/global.h"

bool CGlobal::g_tarselMode = false;
