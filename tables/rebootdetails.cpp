/*
 * Declares the row of one translated reboot statement and registers its class.
 */
#include "tables/rebootdetails.h"

CRebootDetails::CRebootDetails() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CRebootDetails"));
    setString(QStringLiteral("value"), "");
    setString(QStringLiteral("language"), "");
    // 0 is none of the codes 9000 to 9004, so an unfilled row differs from every answer.
    setInt(QStringLiteral("text_hcode"), 0);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CRebootDetails> s_registerCRebootDetails(QStringLiteral("CRebootDetails"));
