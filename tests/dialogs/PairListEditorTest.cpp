// The pair list without a window: the enabling rule of the nine buttons, the moves (each pair keeps its
// ignored flag), Remove and its selection rule, Add and Insert, and the hand-over of the pairs.
#include "dialogs/PairListEditor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The replacement is the search text in capitals, so the two texts of a pair can be told apart.
// Fields not set here keep the defaults of CStringPair, and the caller owns the result.
std::unique_ptr<CStringPair> MakePair(const wxString& search, bool ignored = false)
{
    auto pair = std::make_unique<CStringPair>();
    pair->searchText = search;
    pair->replaceText = search.Upper();
    pair->ignored = ignored;
    return pair;
}

// The pairs are held by unique_ptr and cannot be copied, so they are moved into the array one by
// one. They all start in use, with ignored false.
CStringPairArray MakePairs(std::initializer_list<const char*> searches)
{
    CStringPairArray pairs;
    for (const char* search : searches)
        pairs.push_back(MakePair(search));
    return pairs;
}

// The search texts in list order, joined: "a,b,c".
std::string Order(const PairListModel& model)
{
    std::string order;
    // The comma goes before every text but the first, so one pair gives "a" and an empty model
    // gives an empty string.
    for (int i = 0; i < model.GetCount(); ++i)
        order += (i ? "," : "") + model.At(i).searchText.ToStdString();
    return order;
}

// Fewer than eight characters make at() throw, so a table entry that is too short cannot pass
// unnoticed; characters after the eighth are not read.
ListButtonStates States(const char* flags)
{
    // Eight characters, one per button from Insert to Make Last: '1' enabled, '0' disabled.
    const std::string f(flags);
    ListButtonStates s;
    // The pointers stand in the order of the characters, so index i joins a character to its
    // field. Flags must list the fields in this same order.
    bool* fields[] = {&s.insert,    &s.edit,   &s.remove,   &s.removeAll,
                      &s.makeFirst, &s.moveUp, &s.moveDown, &s.makeLast};
    for (size_t i = 0; i < 8; ++i)
        *fields[i] = f.at(i) == '1';
    return s;
}

// The reverse of States. With removeAll as the one enabled button it gives "00010000", which is
// far easier to read in a failure than eight separate fields.
std::string Flags(const ListButtonStates& s)
{
    std::string f;
    for (bool b : {s.insert, s.edit, s.remove, s.removeAll, s.makeFirst, s.moveUp, s.moveDown, s.makeLast})
        f += b ? '1' : '0';
    return f;
}

} // namespace

TEST(PairListEditorModel, EnablingTable)
{
    // Remove All depends on the count alone; Insert, Edit and Remove need a valid selection. First
    // and Up also need a row above, Down and Last a row below. With three pairs, row 0 gives
    // "11110011" and row 2 "11111100"; a single pair is first and last at once, so its four moves
    // are off.
    struct Case {
        int count;
        int selection;
        const char* flags; // Insert Edit Remove RemoveAll | First Up Down Last
    } cases[] = {
        {0, -1, "00000000"}, {0, 0, "00000000"}, // a selection beyond the list is none
        {1, -1, "00010000"}, {1, 0, "11110000"}, {1, 1, "00010000"}, {3, -1, "00010000"}, {3, 0, "11110011"},
        {3, 1, "11111111"},  {3, 2, "11111100"}, {3, 3, "00010000"}, {3, -7, "00010000"},
    };
    for (const Case& c : cases) {
        // The strings show at once which button is wrong; the comparison below them goes through
        // the equality of ListButtonStates itself.
        EXPECT_EQ(Flags(ListButtonsFor(c.selection, c.count)), c.flags)
            << "count " << c.count << " selection " << c.selection;
        EXPECT_EQ(ListButtonsFor(c.selection, c.count), States(c.flags));
    }

    // The model reports the same for its own count and selection, and refuses a selection outside it.
    PairListModel model;
    model.SetPairs(MakePairs({"a", "b", "c"}));
    EXPECT_EQ(model.GetSelection(), -1);
    EXPECT_EQ(Flags(model.GetButtonStates()), "00010000");
    model.Select(1);
    EXPECT_EQ(Flags(model.GetButtonStates()), "11111111");
    // With three pairs the valid rows are 0 to 2. Asking for row 3 clears the selection instead of
    // keeping the earlier row 1.
    model.Select(3);
    EXPECT_EQ(model.GetSelection(), -1);
}

TEST(PairListEditorModel, MovesReorderAndSelectTheMovedPair)
{
    // The pointer to member lets one loop run the different moves. MakeLast on "a" turns a,b,c
    // into b,c,a and the selection follows to row 2. The pairs passed over keep their order:
    // MakeFirst on "c" gives c,a,b, where a plain swap would give c,b,a.
    struct Case {
        int selected;
        bool (PairListModel::*move)();
        const char* order;
        int selection;
        const char* flags;
    } cases[] = {
        {0, &PairListModel::MakeLast, "b,c,a", 2, "11111100"},
        {0, &PairListModel::MoveDown, "b,a,c", 1, "11111111"},
        {2, &PairListModel::MakeFirst, "c,a,b", 0, "11110011"},
        {2, &PairListModel::MoveUp, "a,c,b", 1, "11111111"},
        {1, &PairListModel::MakeFirst, "b,a,c", 0, "11110011"},
        {1, &PairListModel::MakeLast, "a,c,b", 2, "11111100"},
    };
    for (const Case& c : cases) {
        PairListModel model;
        model.SetPairs(MakePairs({"a", "b", "c"}));
        model.Select(c.selected);
        // The inner parentheses are required, because a call binds more tightly than the .*
        // operator.
        EXPECT_TRUE((model.*c.move)());
        EXPECT_EQ(Order(model), c.order);
        EXPECT_EQ(model.GetSelection(), c.selection);
        EXPECT_EQ(Flags(model.GetButtonStates()), c.flags) << c.order;
    }
}

TEST(PairListEditorModel, MovesAtTheEdgeOrWithoutSelectionDoNothing)
{
    struct Case {
        int selected;
        bool (PairListModel::*move)();
    } cases[] = {
        {0, &PairListModel::MakeFirst}, {0, &PairListModel::MoveUp},     {2, &PairListModel::MoveDown},
        {2, &PairListModel::MakeLast},  {-1, &PairListModel::MakeFirst}, {-1, &PairListModel::MoveUp},
        {-1, &PairListModel::MoveDown}, {-1, &PairListModel::MakeLast},
    };
    for (const Case& c : cases) {
        PairListModel model;
        model.SetPairs(MakePairs({"a", "b", "c"}));
        model.Select(c.selected);
        EXPECT_FALSE((model.*c.move)());
        EXPECT_EQ(Order(model), "a,b,c");
        // A refused move leaves the selection alone, whether that is an edge row or -1 for none.
        EXPECT_EQ(model.GetSelection(), c.selected);
    }
    PairListModel model;
    model.SetPairs(MakePairs({"a"}));
    // One pair makes 0 the sole valid index, so a target of 1 and a source of -1 are both refused.
    EXPECT_FALSE(model.Move(0, 1));
    EXPECT_FALSE(model.Move(-1, 0));
    EXPECT_EQ(Order(model), "a");
}

TEST(PairListEditorModel, TheIgnoredFlagTravelsWithItsPair)
{
    // "b" is left out of runs; every move takes that with it and leaves the others in use.
    bool (PairListModel::*moves[])() = {&PairListModel::MakeFirst, &PairListModel::MoveUp,
                                        &PairListModel::MoveDown, &PairListModel::MakeLast};
    for (auto move : moves) {
        PairListModel model;
        CStringPairArray pairs = MakePairs({"a", "c"});
        // Inserting at position 1 gives a,b,c with the flag on "b".
        pairs.insert(pairs.begin() + 1, MakePair("b", true));
        model.SetPairs(std::move(pairs));
        // From the middle row each of the four moves has somewhere to go, so none of them is
        // refused.
        model.Select(1);
        ASSERT_TRUE((model.*move)());
        // The flag is compared with the text of the same row. Flags that stayed at their position
        // while the texts moved would fail here.
        for (int i = 0; i < model.GetCount(); ++i)
            EXPECT_EQ(model.At(i).ignored, model.At(i).searchText == "b") << Order(model);
        EXPECT_EQ(model.At(model.GetSelection()).searchText, "b");
    }
}

TEST(PairListEditorModel, RemoveSelectsTheRowThatTookItsPlace)
{
    // The selection keeps its row number unless that lies past the new end, and then it becomes
    // the last row. Removing row 2 of three leaves two pairs and selects 1; removing row 0 of one
    // leaves none, and the last row is then -1, which means no selection.
    struct Case {
        int count;
        int selected;
        const char* order;
        int selection;
        const char* flags;
    } cases[] = {
        {3, 2, "a,b", 1, "11111100"}, // the last: the new last row
        {3, 1, "a,c", 1, "11111100"}, // the middle: the row that moved up into its place
        {3, 0, "b,c", 0, "11110011"}, // the first: the new first row
        {1, 0, "", -1, "00000000"},   // the only one: nothing, only Add is left
    };
    for (const Case& c : cases) {
        PairListModel model;
        model.SetPairs(c.count == 3 ? MakePairs({"a", "b", "c"}) : MakePairs({"a"}));
        model.Select(c.selected);
        EXPECT_TRUE(model.Remove());
        EXPECT_EQ(Order(model), c.order);
        EXPECT_EQ(model.GetSelection(), c.selection);
        EXPECT_EQ(Flags(model.GetButtonStates()), c.flags);
    }

    PairListModel model;
    model.SetPairs(MakePairs({"a", "b"}));
    // SetPairs leaves nothing selected, so Remove has no row to act on. RemoveAll below needs no
    // selection, just at least one pair, and therefore returns false the second time.
    EXPECT_FALSE(model.Remove()) << "nothing selected";
    EXPECT_EQ(Order(model), "a,b");
    EXPECT_TRUE(model.RemoveAll());
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.GetSelection(), -1);
    EXPECT_EQ(Flags(model.GetButtonStates()), "00000000");
    EXPECT_FALSE(model.RemoveAll());
}

TEST(PairListEditorModel, AddAndInsertGivePairsInUse)
{
    PairListModel model;
    // The pair is handed over by unique_ptr, so a refused one is still released and the caller
    // gets nothing back but -1.
    EXPECT_EQ(model.Insert(MakePair("x")), -1) << "Insert needs a selected row";
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.Add(nullptr), -1);

    // Add returns the row of the new pair. The pairs are passed in with ignored set to true on
    // purpose, so that the check at the end shows the model clearing it.
    EXPECT_EQ(model.Add(MakePair("a", true)), 0);
    EXPECT_EQ(model.Add(MakePair("c", true)), 1);
    EXPECT_EQ(model.GetSelection(), 1);
    // Adding "c" selected row 1, so "b" goes in there and pushes "c" to row 2. The selection stays
    // at 1 and now means the new pair.
    EXPECT_EQ(model.Insert(MakePair("b", true)), 1) << "before the selected pair";
    EXPECT_EQ(Order(model), "a,b,c");
    EXPECT_EQ(model.GetSelection(), 1);
    for (int i = 0; i < model.GetCount(); ++i)
        EXPECT_FALSE(model.At(i).ignored);
}

TEST(PairListEditorModel, CheckMarksSetTheIgnoredFlag)
{
    PairListModel model;
    model.SetPairs(MakePairs({"a", "b"}));
    EXPECT_TRUE(model.SetIgnored(1, true));
    EXPECT_TRUE(model.At(1).ignored);
    EXPECT_TRUE(model.SetIgnored(1, false));
    EXPECT_FALSE(model.At(1).ignored);
    // Two pairs make 0 and 1 the valid rows; 2 and -1 are refused and change no flag.
    EXPECT_FALSE(model.SetIgnored(2, true));
    EXPECT_FALSE(model.SetIgnored(-1, true));
    EXPECT_FALSE(model.At(0).ignored);
}

TEST(PairListEditorModel, PairsGoInAndOutWholeAndAreDeletedOnce)
{
    // Run under the address sanitizer too: a pair deleted twice or never shows there.
    CStringPairArray pairs = MakePairs({"a", "b", "c"});
    // These addresses are kept for comparison and own nothing. They are collected before the move,
    // which leaves the array empty.
    std::vector<const CStringPair*> objects;
    for (const auto& pair : pairs)
        objects.push_back(pair.get());

    PairListModel model;
    model.SetPairs(std::move(pairs));
    model.Select(0);
    // From row 0, MakeLast gives b,c,a and MakeFirst brings "a" back, so the order is a,b,c again.
    // That is why out[i] can be compared with objects[i] below.
    model.MakeLast();
    model.MakeFirst();
    CStringPairArray out = model.TakePairs();
    // Taking the pairs leaves an empty model without a selection that can be filled again, as
    // happens further down.
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.GetSelection(), -1);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].get(), objects[i]) << "the same objects come back";

    // Pairs still held when new ones come in, are removed or the model goes are deleted.
    model.SetPairs(std::move(out));
    // This replaces three pairs that the model still owns, and the removal after it drops "d".
    model.SetPairs(MakePairs({"d", "e"}));
    model.Select(0);
    model.Remove();
    EXPECT_EQ(Order(model), "e");
    {
        // The block ends while the model still holds two pairs, which covers the release in its
        // destructor.
        PairListModel dying;
        dying.SetPairs(MakePairs({"f", "g"}));
    }
}

TEST(PairListEditorModel, CopiesKeepEveryFieldAndAreNewObjects)
{
    CStringPairArray pairs;
    pairs.push_back(MakePair("a&b"));
    // The pair lives on the heap behind its unique_ptr, so the reference stays valid while pairs
    // keeps it.
    CStringPair& source = *pairs.back();
    source.replaceText = "line 1\r\nline 2";
    source.caseSensitive = false;
    source.wholeWord = true;
    source.ignored = true;
    source.operation = ReplaceAddAtBottom;
    source.repeatCount = 4;
    source.comment = "why";
    source.hitsInRun = 9;
    // The double backslash puts a backslash and the letter t into the text, not a tab; the copy
    // must keep these characters as they are.
    source.whitespaceSet = " \\t";

    const CStringPairArray copies = CopyPairs(pairs);
    ASSERT_EQ(copies.size(), 1u);
    const CStringPair& copy = *copies[0];
    // Equal fields at a different address show that the copy is an object of its own, so editing
    // one leaves the other alone.
    EXPECT_NE(&copy, &source);
    EXPECT_EQ(copy.searchText, source.searchText);
    EXPECT_EQ(copy.replaceText, source.replaceText);
    EXPECT_EQ(copy.caseSensitive, false);
    EXPECT_EQ(copy.wholeWord, true);
    EXPECT_EQ(copy.ignored, true);
    EXPECT_EQ(copy.operation, ReplaceAddAtBottom);
    EXPECT_EQ(copy.repeatCount, 4);
    EXPECT_EQ(copy.comment, "why");
    EXPECT_EQ(copy.hitsInRun, 9);
    EXPECT_EQ(copy.whitespaceSet, " \\t");
    EXPECT_EQ(source.searchText, "a&b") << "the source is untouched";
    EXPECT_TRUE(CopyPairs(CStringPairArray()).empty());
}
