// Rewriting a stored record: members whose names differ only in underscores
// keep their own values.

#include "hintent_tree_fixture.h"

namespace {

using UnderscoreMembers = HIntentDbTest;

TEST_F(UnderscoreMembers, RewriteKeepsEachMembersOwnValue)
{
    ASSERT_TRUE(CHIntent::createTables());
    HSharedPtr parent = makeTree("u", 0, 0);
    parent->setString("sw_key", "a");
    parent->setString("swkey", "b");
    const int id = parent->save();
    ASSERT_GT(id, 0);

    parent->setString("sw_key", "with underscore");
    parent->setString("swkey", "without");
    EXPECT_EQ(parent->update(true), id);
    EXPECT_EQ(value("SELECT sw_key_h_STRING, swkey_h_STRING FROM CTreeParent"),
              "with underscore|without");
}

} // namespace
