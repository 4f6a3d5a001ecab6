#include "engine/global/global.h"

namespace {

// ======================================================================
// PLACEHOLDER DATA: invented codes in the form of the real table (124 codes
// of one letter and two digits, one of three digits, two of three letters,
// all lower case). Replace with the product line's System-ROM family codes.
// ======================================================================
const char *const kSupportedRomFamilies[] = {
    "a01", "a02", "a03", "a04", "a05", "a06", "a07", "a08", "a09", "a10",
    "a11", "a12", "a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20",
    "a21", "a22", "a23", "a24", "a25", "a26", "a27", "a28", "a29", "a30",
    "a31", "a32", "a33", "a34", "a35", "a36", "a37", "a38", "a39", "a40",
    "i01", "i02", "i03", "i04", "i05", "i06", "i07", "i08", "i09", "i10",
    "i11", "i12", "i13", "i14", "i15", "i16", "i17", "i18", "i19", "i20",
    "i21", "i22", "i23", "i24", "i25", "i26", "i27", "i28", "i29", "i30",
    "p01", "p02", "p03", "p04", "p05", "p06", "p07", "p08", "p09", "p10",
    "p11", "p12", "p13", "p14", "p15", "p16", "p17", "p18", "p19", "p20",
    "p21", "p22", "p23", "p24", "p25", "p26", "p27", "p28", "p29", "p30",
    "u01", "u02", "u03", "u04", "u05", "u06", "u07", "u08", "u09", "u10",
    "u11", "u12", "u13", "u14", "u15", "u16", "u17", "u18", "u19", "u20",
    "u21", "u22", "u23", "u24", "100", "xaa", "xab",
};

} // namespace

QSet<QString> CGlobal::getSupportedRomFamilies()
{
    QSet<QString> families;
    for (const char *code : kSupportedRomFamilies)
        families.insert(QString::fromLatin1(code));
    return families;
}
