#ifndef FWR_FUZZ_FUZZ_ENTRIES_H
#define FWR_FUZZ_FUZZ_ENTRIES_H

#include <cstddef>
#include <cstdint>

// Entry functions of the fuzz targets. Each feeds one input to one reader of
// the worker and aborts on a broken property; the fuzz targets under fuzz/
// and the replay test (every file kept under tests/data/fuzz/<name>/) call
// the same functions.
namespace fwrfuzz {

using EntryFunction = void (*)(const uint8_t *data, size_t size);

struct SEntry {
    const char *name;
    EntryFunction function;
};

// Creates the application object and the temporary folder the file readers
// use; safe to call more than once.
void initialize();

// The entry of a target name, or null.
EntryFunction entryFor(const char *name);
// Every target, ended by an entry with a null name.
const SEntry *entries();

} // namespace fwrfuzz

// Defines the libFuzzer hooks of one target.
#define FWR_FUZZ_TARGET(name)                                                     \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                        \
    {                                                                           \
        fwrfuzz::initialize();                                                  \
        return 0;                                                               \
    }                                                                           \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)     \
    {                                                                           \
        static const fwrfuzz::EntryFunction entry = fwrfuzz::entryFor(name);    \
        entry(data, size);                                                      \
        return 0;                                                               \
    }

#endif
