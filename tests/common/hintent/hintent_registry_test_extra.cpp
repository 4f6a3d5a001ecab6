// A table class in a unit of its own. Nothing refers to any symbol of this
// file: the class can only be known through its static registration object.

#include "common/hintent/hintent.h"

namespace {

class CRegistryProbe : public CHIntentInheritor
{
public:
    CRegistryProbe()
    {
        setClassName("CRegistryProbe");
        setString("name", "probe");
        setInt("count", 4);
        setBool("enabled", false);
        setStringList("tags", QStringList());
        setHIntentList("children", HIntentList(), true);
        addUniqueKey("name");
        enableActiveRecord();
    }
    CRegistryProbe(const CRegistryProbe &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CRegistryProbe(*this); }
    CHIntent *create() const override { return new CRegistryProbe(); }
};

CRegisterHelper<CRegistryProbe> s_registerProbe(QStringLiteral("CRegistryProbe"));

// The same class again under a name that differs from its class name.
CRegisterHelper<CRegistryProbe> s_registerAlias(QStringLiteral("CRegistryAlias"));

} // namespace
