// Tables of the engine's other programs, which the worker does not register:
// known here only to the look-up tests.

#include "common/hintent/hintent.h"

namespace {

class CSelfUpdate : public CHIntentInheritor
{
public:
    CSelfUpdate()
    {
        setClassName(QStringLiteral("CSelfUpdate"));
        setString(QStringLiteral("current_version"), "");
        setString(QStringLiteral("new_version"), "");
        enableActiveRecord();
    }
    CSelfUpdate(const CSelfUpdate &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CSelfUpdate(*this); }
    CHIntent *create() const override { return new CSelfUpdate(); }
};

class CSessionData : public CHIntentInheritor
{
public:
    CSessionData()
    {
        setClassName(QStringLiteral("CSessionData"));
        setString(QStringLiteral("sessionId"), "");
        setString(QStringLiteral("manufacturer"), "");
        enableActiveRecord();
    }
    CSessionData(const CSessionData &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CSessionData(*this); }
    CHIntent *create() const override { return new CSessionData(); }
};

CRegisterHelper<CSelfUpdate> s_registerSelfUpdate(QStringLiteral("CSelfUpdate"));
CRegisterHelper<CSessionData> s_registerSessionData(QStringLiteral("CSessionData"));

} // namespace
