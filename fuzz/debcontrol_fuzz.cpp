/*
 * Defines the libFuzzer hooks that hand each input to the "debcontrol" entry.
 */
#include "fuzz/fuzz_entries.h"

FWR_FUZZ_TARGET("debcontrol")
