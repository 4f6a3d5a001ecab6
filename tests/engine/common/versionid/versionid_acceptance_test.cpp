// Orders of the GPU and Fibre Channel version classes: every pair of their
// texts compares the same way from both sides, and no three of them form a
// cycle, with and without the revision letter.

#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/switchversionid.h"

#include "versionid_testutil.h"

namespace {

// Numbers, letters in the minor field, separators read as dots, revision
// letters, wildcards, and texts that end the reading early or are invalid.
const QStringList kGpuTexts = {
    "86.04.5A.00.01", "86.04.5B.00.01", "86.04.5A.00.02", "86.04.5.00.01", "1-2_3", "1.2.3",
    "1.2.4",          "1.x.3",          "2.0",            "*",             "2.*",   "abc",
    "",               "1.2.3 A",        "1.2.3 B",        "7.1.2a",        "7.1.2", "A.1",
    "B.0",            "8.3.1.R5",       "8.3.1.5",        "0x1F",
};

const QStringList kGpuHexTexts = {
    "1.0a.3", "1.9.3", "1.10.3", "1.FF.2", "1.255.2", "1.zz.3", "1.3", "",
    "*",      "1.*",   "A.1",    "B.0",    "1.0A.3",  "1.a.3",  "1.2.3 A", "1.2.3 B",
};

const QStringList kFchbaTexts = {
    "1.2-3", "1.2.3", "1.2-4", "1.10", "1.9", "*", "1.*", "1.x-y", "", "1.2a", "2-0-1", "1.2.3 A",
};

} // namespace

TEST(VersionIDConsistentOrder, GpuClasses)
{
    for (bool withRevision : {false, true}) {
        SCOPED_TRACE(withRevision ? "with revision" : "without revision");
        vtest::expectConsistentOrder<CGPUVersionID>(kGpuTexts, withRevision);
        vtest::expectConsistentOrder<CGPUHEXADecimalVersionID>(kGpuHexTexts, withRevision);
    }
}

TEST(VersionIDConsistentOrder, FibreChannelHba)
{
    vtest::expectConsistentOrder<CFCHBAVersionID>(kFchbaTexts, false);
    vtest::expectConsistentOrder<CFCHBAVersionID>(kFchbaTexts, true);
}
