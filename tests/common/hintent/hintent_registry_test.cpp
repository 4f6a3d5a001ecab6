/*
 * Checks the registry that leads from a class name to a prototype record and to new records made
 * from it. main samples the registry before GoogleTest starts and keeps the answers in two
 * globals; the first test reads them, which is how registration during static initialisation is
 * proved. The later tests look names up, create and clone records, and register names of their
 * own. Nothing here removes a name again, so tests that register use names that the other tests do
 * not touch.
 */
#include <gtest/gtest.h>

#include <QTextCodec>

#include "common/hintent/hintent.h"

namespace {

// Taken as the very first thing main does.
bool g_probeRegisteredBeforeMain = false;
bool g_aliasRegisteredBeforeMain = false;

} // namespace

int main(int argc, char **argv)
{
    // Must stay ahead of InitGoogleTest and RUN_ALL_TESTS: asked from inside a test, the same
    // question could not tell start-up registration from a later one.
    g_probeRegisteredBeforeMain = CHIntent::isRegistered("CRegistryProbe");
    g_aliasRegisteredBeforeMain = CHIntent::isRegistered("CRegistryAlias");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(ClassRegistry, ClassOfAnotherUnitIsRegisteredBeforeMain)
{
    EXPECT_TRUE(g_probeRegisteredBeforeMain);
    EXPECT_TRUE(g_aliasRegisteredBeforeMain);
    // The first registration also set up the member types and the codec.
    EXPECT_NE(CHIntent::m_hsharedptr_id, 0);
    EXPECT_NE(CHIntent::m_boollist_id, 0);
    // Fatal check, because the next line dereferences the codec.
    ASSERT_NE(QTextCodec::codecForLocale(), nullptr);
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), "UTF-8");
}

TEST(ClassRegistry, LookUpIsExact)
{
    EXPECT_TRUE(CHIntent::isRegistered("CRegistryProbe"));
    EXPECT_FALSE(CHIntent::isRegistered("cregistryprobe"));
    EXPECT_FALSE(CHIntent::isRegistered("CScheduleInfo"));
    EXPECT_FALSE(CHIntent::isRegistered(""));
    EXPECT_TRUE(CHIntent::prototype("cregistryprobe").isNull());
    const HSharedPtr proto = CHIntent::prototype("CRegistryProbe");
    ASSERT_FALSE(proto.isNull());
    EXPECT_EQ(proto, CHIntent::prototype("CRegistryProbe"));   // the prototype itself
    EXPECT_EQ(proto->className(), "CRegistryProbe");
    EXPECT_TRUE(proto->isActiveRecord());
    EXPECT_EQ(proto->uniqueKeys(), QStringList{"name"});
}

TEST(ClassRegistry, CreateObjectMakesFreshDefaultRecords)
{
    // The caller owns the new record. Passing false asks for null instead of a generic record when
    // the name is unknown.
    std::unique_ptr<CHIntent> record(CHIntent::createObject("CRegistryProbe", false));
    ASSERT_NE(record, nullptr);
    const HSharedPtr proto = CHIntent::prototype("CRegistryProbe");
    EXPECT_NE(record.get(), proto.data());
    EXPECT_EQ(record->className(), "CRegistryProbe");
    EXPECT_TRUE(record->isActiveRecord());
    bool ok = false;
    // -1 is the id of a record that has not been stored; "probe" and 4 below are the defaults set
    // in the class's constructor.
    EXPECT_EQ(record->getInt("h_id", &ok), -1);
    EXPECT_EQ(record->getString("name", &ok), "probe");
    EXPECT_EQ(record->getInt("count", &ok), 4);
    EXPECT_EQ(record->memberNames().size(), proto->memberNames().size());

    // Changing the record leaves the prototype alone.
    record->setString("name", "changed");
    record->appendToHIntentList("children", HSharedPtr(new CHIntent("CX")), false);
    EXPECT_EQ(proto->getString("name", &ok), "probe");
    // If the record shared its list with the prototype, this would be 1 after the append above.
    EXPECT_EQ(proto->listCount("children"), 0);

    // Records of a class registered under another name carry that name.
    std::unique_ptr<CHIntent> alias(CHIntent::createObject("CRegistryAlias", false));
    ASSERT_NE(alias, nullptr);
    // The constructor sets the name CRegistryProbe, so createObject has to put the registered name
    // on the record afterwards.
    EXPECT_EQ(alias->className(), "CRegistryAlias");
    EXPECT_EQ(alias->getString("name", &ok), "probe");
    // Clones keep their class.
    std::unique_ptr<CHIntent> clone(alias->clone());
    EXPECT_EQ(clone->className(), "CRegistryAlias");
    // typeid on the dereferenced pointers compares the run-time classes. A clone cut down to the
    // base class could still carry the right name and pass the check above.
    EXPECT_EQ(typeid(*clone), typeid(*alias));
}

TEST(ClassRegistry, UnknownClassesAreNullOrGeneric)
{
    // The flag decides the outcome for an unknown name: false gives null, true gives an empty
    // record that bears the name but has no members and is not an active record.
    EXPECT_EQ(CHIntent::createObject("CUnknownThing", false), nullptr);
    std::unique_ptr<CHIntent> generic(CHIntent::createObject("CUnknownThing", true));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->className(), "CUnknownThing");
    EXPECT_TRUE(generic->memberNames().isEmpty());
    EXPECT_FALSE(generic->isActiveRecord());
}

TEST(ClassRegistry, FirstRegistrationWins)
{
    HSharedPtr first(new CHIntent("First"));
    HSharedPtr second(new CHIntent("Second"));
    CHIntent::registerClass("CDuplicateProbe", first);
    CHIntent::registerClass("CDuplicateProbe", second);
    EXPECT_EQ(CHIntent::prototype("CDuplicateProbe"), first);
    // A registered plain record creates plain records under the name.
    std::unique_ptr<CHIntent> record(CHIntent::createObject("CDuplicateProbe", false));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->className(), "CDuplicateProbe");

    // A null prototype is ignored, so this name does not become registered.
    CHIntent::registerClass("CNullProbe", HSharedPtr());
    EXPECT_FALSE(CHIntent::isRegistered("CNullProbe"));
}
