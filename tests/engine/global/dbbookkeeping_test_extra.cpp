// The engine's node table, which the worker does not register: known here
// only to the bookkeeping tests.

#include "common/hintent/hintent.h"

namespace {

class CNodeData : public CHIntentInheritor
{
public:
    CNodeData()
    {
        setClassName(QStringLiteral("CNodeData"));
        setString(QStringLiteral("baselines"), "");
        setInt(QStringLiteral("node_phase"), 0);
        setString(QStringLiteral("node_state"), "");
        enableActiveRecord();
    }
    CNodeData(const CNodeData &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CNodeData(*this); }
    CHIntent *create() const override { return new CNodeData(); }
};

CRegisterHelper<CNodeData> s_registerNodeData(QStringLiteral("CNodeData"));

} // namespace
