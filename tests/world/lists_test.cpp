// Agent and obstacle lists: append, remove, their messages and their invariants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "world/agente.h"
#include "world/obstaculo.h"

namespace {

// Follows next from head until it meets null and keeps each record in that order, so ExpectList
// can compare the forward order with the expected vector; prev links are checked separately below.
std::vector<Agente*> Walk(const AgenteList& list) {
    std::vector<Agente*> seen;
    for (Agente* a = list.head; a != nullptr; a = a->next) seen.push_back(a);
    return seen;
}

// Checks every invariant of a list holding exactly `expected`, in that order.
void ExpectList(const AgenteList& list, const std::vector<Agente*>& expected) {
    EXPECT_EQ(Walk(list), expected);
    // The count is compared as int32_t, so the expected size is cast to match the list's field.
    EXPECT_EQ(list.count, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(list.head, expected.empty() ? nullptr : expected.front());
    EXPECT_EQ(list.tail, expected.empty() ? nullptr : expected.back());
    // Each record's prev must be the one before it and its next the one after. The first record
    // has no prev and the last no next, so in a list of one both links are null.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i]->prev, i == 0 ? nullptr : expected[i - 1]);
        EXPECT_EQ(expected[i]->next, i + 1 == expected.size() ? nullptr : expected[i + 1]);
    }
}

// removeAt must be below listSize, because the test indexes records with it without checking.
struct RemovalCase {
    const char* name;
    int listSize;
    int removeAt;  // index of the record to remove
};

class RemoveAgenteTest : public ::testing::TestWithParam<RemovalCase> {};

// Builds listSize records whose x is their index, removes the one at removeAt, and expects the
// others to stay linked in order. For example, Middle removes the second of three, so the first
// and third must end up pointing at each other.
TEST_P(RemoveAgenteTest, UnlinksTheRecordAndKeepsTheRestInOrder) {
    const RemovalCase c = GetParam();
    AgenteList list;
    InitAgenteList(&list);
    std::vector<Agente*> records;
    for (int i = 0; i < c.listSize; ++i) {
        records.push_back(CreateAgente(static_cast<float>(i), 0, 0, 1, 0, 0));
        InsertAgente(&list, records.back());
    }
    RemoveAgente(&list, records[static_cast<size_t>(c.removeAt)]);
    // The record is dropped from the expected vector too, so that ExpectList sees the order the
    // list should now hold.
    records.erase(records.begin() + c.removeAt);
    ExpectList(list, records);
    // Removing the rest must bring head and tail back to null and count back to zero.
    for (Agente* a : records) RemoveAgente(&list, a);
    ExpectList(list, {});
}

INSTANTIATE_TEST_SUITE_P(Positions, RemoveAgenteTest,
                         ::testing::Values(RemovalCase{"Head", 3, 0}, RemovalCase{"Middle", 3, 1},
                                           RemovalCase{"Tail", 3, 2}, RemovalCase{"Only", 1, 0}),
                         RowName());

TEST(AgenteListTest, AppendToEmptyMakesHeadAndTail) {
    AgenteList list;
    InitAgenteList(&list);
    Agente* p = CreateAgente(1, 2, 3, 4, 5, 6);
    InsertAgente(&list, p);
    ExpectList(list, {p});
    RemoveAgente(&list, p);
}

TEST(AgenteListTest, ThreeAppendsWalkInInsertionOrder) {
    AgenteList list;
    InitAgenteList(&list);
    Agente* p = CreateAgente(0, 0, 0, 1, 0, 0);
    Agente* q = CreateAgente(0, 0, 0, 1, 0, 0);
    Agente* r = CreateAgente(0, 0, 0, 1, 0, 0);
    InsertAgente(&list, p);
    InsertAgente(&list, q);
    InsertAgente(&list, r);
    ExpectList(list, {p, q, r});
    while (list.head != nullptr) RemoveAgente(&list, list.head);
    ExpectList(list, {});
}

// The six arguments land in x, y, heading, frame, goalX and goalY, in that order. A new record
// starts selected, not moving and linked to nothing.
TEST(AgenteListTest, NewAgentIsSelectedStandingAndKeepsItsValues) {
    Agente* a = CreateAgente(-1.5f, 0.25f, 280, 7, 0.5f, -0.75f);
    EXPECT_EQ(a->x, -1.5f);
    EXPECT_EQ(a->y, 0.25f);
    EXPECT_EQ(a->heading, 280.0f);
    EXPECT_EQ(a->frame, 7.0f);
    EXPECT_EQ(a->goalX, 0.5f);
    EXPECT_EQ(a->goalY, -0.75f);
    EXPECT_EQ(a->selected, 1);
    EXPECT_EQ(a->moving, 0);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(a->next, nullptr);
    AgenteList list;
    InitAgenteList(&list);
    InsertAgente(&list, a);
    RemoveAgente(&list, a);
}

// Removing a record from an empty list prints nothing and leaves the list empty. The record's
// frame can still be read afterwards, so the test deletes the record itself.
TEST(AgenteListTest, RemoveFromEmptyListIsSilentAndKeepsTheRecord) {
    AgenteList list;
    InitAgenteList(&list);
    Agente* stray = CreateAgente(0, 0, 0, 1, 0, 0);
    ::testing::internal::CaptureStdout();
    RemoveAgente(&list, stray);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ExpectList(list, {});
    // Still alive: the removal released nothing.
    EXPECT_EQ(stray->frame, 1.0f);
    delete stray;
}

// The eight arguments are four corner pairs, so b's x2 is -2 and its y3 is -3. Removing the head a
// leaves b as head with no prev, and removing b empties the list.
TEST(ObstaculoListTest, KeepsCornersAndOrder) {
    ObstaculoList list;
    InitObstaculoList(&list);
    Obstaculo* a = CreateObstaculo(1, 2, 3, 2, 3, 4, 1, 4);
    Obstaculo* b = CreateObstaculo(-1, -1, -2, -1, -2, -3, -1, -3);
    InsertObstaculo(&list, a);
    InsertObstaculo(&list, b);
    EXPECT_EQ(list.head, a);
    EXPECT_EQ(list.tail, b);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(b->x2, -2.0f);
    EXPECT_EQ(b->y3, -3.0f);
    RemoveObstaculos(&list, a);
    EXPECT_EQ(list.head, b);
    EXPECT_EQ(b->prev, nullptr);
    RemoveObstaculos(&list, b);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
}

// When missingList is true, the call gets a null list and a real record; when false, it gets the
// real list and a null record.
struct NullCase {
    const char* name;
    bool agente;       // which kind of list
    bool missingList;  // else the record is missing
    const char* line;
};

class NullRemovalTest : public ::testing::TestWithParam<NullCase> {};

// Both lists hold one record before the bad call. Afterwards each must still hold its record, and
// only then are they emptied by normal removals.
TEST_P(NullRemovalTest, PrintsOneLineAndChangesNothing) {
    const NullCase c = GetParam();
    AgenteList agentes;
    InitAgenteList(&agentes);
    Agente* a = CreateAgente(0, 0, 0, 1, 0, 0);
    InsertAgente(&agentes, a);
    ObstaculoList obstaculos;
    InitObstaculoList(&obstaculos);
    Obstaculo* o = CreateObstaculo(0, 0, 1, 0, 1, 1, 0, 1);
    InsertObstaculo(&obstaculos, o);

    ::testing::internal::CaptureStdout();
    if (c.agente)
        RemoveAgente(c.missingList ? nullptr : &agentes, c.missingList ? a : nullptr);
    else
        RemoveObstaculos(c.missingList ? nullptr : &obstaculos, c.missingList ? o : nullptr);
    // The captured output must be exactly the row's line followed by one newline.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(c.line) + "\n");

    ExpectList(agentes, {a});
    EXPECT_EQ(obstaculos.count, 1);
    EXPECT_EQ(obstaculos.head, o);
    RemoveAgente(&agentes, a);
    RemoveObstaculos(&obstaculos, o);
}

// Both null cases of one kind print the same line, so the message does not say which pointer was
// null.
INSTANTIATE_TEST_SUITE_P(
    Messages, NullRemovalTest,
    ::testing::Values(NullCase{"AgenteMissingList", true, true,
                               "[Agente][RemoveAgente] ERROR!! Null pointer received!"},
                      NullCase{"AgenteMissingRecord", true, false,
                               "[Agente][RemoveAgente] ERROR!! Null pointer received!"},
                      NullCase{"ObstaculoMissingList", false, true,
                               "[Obstaculo][RemoveObstaculos] ERROR!! Null pointer received!"},
                      NullCase{"ObstaculoMissingRecord", false, false,
                               "[Obstaculo][RemoveObstaculos] ERROR!! Null pointer received!"}),
    RowName());

}  // namespace
