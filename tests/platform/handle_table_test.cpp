// Handles name one object of one kind until closed; what is left open is counted.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/handle_table.hpp"

namespace zorvan::win {
namespace {

// Both handles come from one table, so they must differ even though their kinds differ.
TEST(HandleTable, HandlesNameOneObjectOfOneKindUntilClosed) {
    HandleTable<std::string> table;
    const Handle file = table.open(HandleKind::File, "disk0");
    const Handle key = table.open(HandleKind::RegistryKey, "software");
    ASSERT_NE(file, key);

    ASSERT_NE(table.find(file, HandleKind::File), nullptr);
    EXPECT_EQ(*table.find(file, HandleKind::File), "disk0");
    // find checks the kind as well as the handle, so a live handle asked for under another kind
    // gives null and not the object.
    EXPECT_EQ(table.find(file, HandleKind::RegistryKey), nullptr);  // another kind is refused
    // Handle 0 is never handed out (the next test checks this), so looking it up gives null under
    // any kind.
    EXPECT_EQ(table.find(0, HandleKind::File), nullptr);
    ASSERT_NE(table.entry(key), nullptr);
    EXPECT_EQ(table.entry(key)->kind, HandleKind::RegistryKey);

    // close with a kind closes only when the kind matches; on a mismatch it returns false and the
    // entry stays open and findable.
    EXPECT_FALSE(table.close(file, HandleKind::Pipe));  // wrong kind: stays open
    EXPECT_TRUE(table.close(file, HandleKind::File));
    // A second close of the same handle finds nothing and returns false, and find then gives null.
    EXPECT_FALSE(table.close(file, HandleKind::File));  // closed twice
    EXPECT_EQ(table.find(file, HandleKind::File), nullptr);
    // close without a kind closes whatever kind the handle names.
    EXPECT_TRUE(table.close(key));  // any kind
    // size counts only open entries, so it is zero once both are closed.
    EXPECT_EQ(table.size(), 0u);
}

// Two tables each open 100 handles; the shared set fails on any value repeated within a table or
// across both.
TEST(HandleTable, TokensAreNewAcrossTablesAndNeverSpecialValues) {
    HandleTable<> a, b;
    std::set<Handle> seen;
    for (int i = 0; i < 100; ++i) {
        for (Handle h : {a.open(HandleKind::Token), b.open(HandleKind::Event)}) {
            EXPECT_TRUE(seen.insert(h).second) << h;
            EXPECT_NE(h, 0u);
            EXPECT_NE(h, kInvalidHandle);
            EXPECT_NE(h, kCurrentThread);
            // Values from 0x80000000 up are the predefined registry keys (see is_predefined_key),
            // so a table handle below them can never be taken for a root.
            EXPECT_LT(h, 0x80000000u);  // below the predefined registry keys
        }
    }
    // A handle of one table is unknown to the other, whatever the kind asked for.
    const Handle only_a = a.open(HandleKind::Event);
    EXPECT_EQ(b.entry(only_a), nullptr);
    EXPECT_FALSE(b.close(only_a));
}

TEST(HandleTable, ClosingDestroysTheObjectAndCloseIfClosesTheMatches) {
    // use_count starts at 1 for the test's own copy and rises by one for each entry holding the
    // pointer: 1 + 3 = 4.
    auto counter = std::make_shared<int>(0);
    HandleTable<std::shared_ptr<int>> table;
    const Handle query = table.open(HandleKind::CounterQuery, counter);
    table.open(HandleKind::Counter, counter);
    table.open(HandleKind::Counter, counter);
    EXPECT_EQ(counter.use_count(), 4);

    // close_if returns how many entries it closed; the two Counter entries match, and dropping
    // them releases their copies: 4 − 2 = 2.
    EXPECT_EQ(table.close_if([](const auto& e) { return e.kind == HandleKind::Counter; }), 2u);
    EXPECT_EQ(counter.use_count(), 2);
    // Closing the last entry leaves the test's own copy as the only owner.
    EXPECT_TRUE(table.close(query, HandleKind::CounterQuery));
    EXPECT_EQ(counter.use_count(), 1);
}

TEST(OpenHandles, CountsByKindAndReportsInKindOrder) {
    HandleTable<> files, pipes;
    files.open(HandleKind::File);
    pipes.open(HandleKind::Process);
    pipes.open(HandleKind::Event);
    pipes.open(HandleKind::Event);
    const Handle key = files.open(HandleKind::RegistryKey);

    OpenHandles open;
    // With nothing added, text is the empty string.
    EXPECT_EQ(open.text(), "");
    open.add(pipes.open_handles());
    open.add(files.open_handles());
    EXPECT_EQ(open.total(), 5u);
    EXPECT_EQ(open.count(HandleKind::Event), 2u);
    EXPECT_EQ(open.count(HandleKind::Token), 0u);
    // pipes was added before files, yet files come first: text follows kind order, not the order
    // of the add calls, and counts of one kind from both tables are summed.
    EXPECT_EQ(open.text(), "files: 1, registry keys: 1, events: 2, processes: 1");

    files.close(key);
    OpenHandles after;
    after.add(files.open_handles());
    // A kind added with count 0 leaves no "tokens: 0" entry in text.
    after.add(HandleKind::Token, 0);  // nothing open is never reported
    EXPECT_EQ(after.text(), "files: 1");
}

}  // namespace
}  // namespace zorvan::win
