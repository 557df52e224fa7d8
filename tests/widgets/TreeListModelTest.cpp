// The tree list's model without a window: layout against a plain recomputation, selection rules of
// clicks and keys, Find, copying, scrolling and the compact text store.
#include "widgets/TreeListModel.h"
#include "widgets/TreeListFind.h"

#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

namespace {

// The layout written straight from its definition, row by row, to hold the model's incremental work to.
struct Layout {
    // Display position by row, -1 for hidden rows.
    std::vector<int64_t> positions;
    std::vector<uint32_t> masks; // 0 for hidden rows
};

// Works in two passes: first which rows are shown and where, then the connector columns, which
// need the finished positions because hidden rows draw no lines. The second pass looks at pairs of
// rows, so it is slow but easy to check by eye.
Layout Recompute(const std::vector<int>& levels, const std::vector<bool>& expanded, bool tree)
{
    Layout layout;
    const size_t n = levels.size();
    layout.positions.assign(n, -1);
    layout.masks.assign(n, 0);
    int64_t shown = 0;
    // The deepest level the next row may have and still be shown. It starts at 0, so a list that
    // begins with a level 1 row hides that row.
    int64_t limit = 0;
    for (size_t i = 0; i < n; ++i) {
        // A hidden row leaves the limit alone, so its own children stay hidden even when it is
        // marked expanded.
        if (levels[i] > limit)
            continue;
        layout.positions[i] = shown++;
        // An expanded row, or any shown row of a plain list, lets in one level more. With levels
        // 0, 1, 1, 0 and row 0 closed the limit stays 0, rows 1 and 2 are passed over and row 3
        // gets position 1.
        limit = levels[i] + (tree ? (expanded[i] ? 1 : 0) : 1);
    }
    // Bit k: a later shown row of level k comes before any later shown row of a smaller level.
    for (size_t i = 0; i < n; ++i) {
        if (layout.positions[i] < 0)
            continue;
        // Starts above every level, so the first shown row below always sets its bit.
        int smallest = 1 << 30;
        for (size_t j = i + 1; j < n; ++j) {
            if (layout.positions[j] < 0)
                continue;
            // Levels from 31 on share the last bit of the 32-bit mask.
            const int level = std::min(levels[j], 31);
            // For row 0 of levels 0, 1, 1, 0, 1 the level 1 rows set bit 1 and row 3 sets bit 0,
            // giving 0b11. For row 2 the level 0 row comes first, so the level 1 row after it no
            // longer counts and the mask is 0b01.
            if (level <= smallest && level < 32)
                layout.masks[i] |= uint32_t(1) << level;
            smallest = std::min(smallest, level);
            // After a level 0 row no further bit can be added, so the walk can stop.
            if (smallest == 0)
                break;
        }
    }
    return layout;
}

// Takes the levels and expanded flags from the model as given and checks what follows from them:
// positions, masks and the shown count. A failed ASSERT returns from this helper alone, so a
// caller that loops has to ask HasFatalFailure.
void ExpectMatchesRecomputation(const TreeListModel& model, const std::string& when)
{
    std::vector<int> levels;
    std::vector<bool> expanded;
    for (int64_t r = 0; r < model.GetRowCount(); ++r) {
        levels.push_back(model.GetRow(r).level);
        expanded.push_back(model.GetRow(r).expanded);
    }
    const Layout want = Recompute(levels, expanded, model.IsTreeMode());
    int64_t shown = 0;
    for (int64_t r = 0; r < model.GetRowCount(); ++r) {
        ASSERT_EQ(model.GetRow(r).displayPosition, want.positions[size_t(r)]) << when << ", row " << r;
        ASSERT_EQ(model.GetRow(r).lineMask, want.masks[size_t(r)]) << when << ", row " << r;
        // Counts the rows with a position, adding the comparison as 0 or 1.
        shown += want.positions[size_t(r)] >= 0;
    }
    ASSERT_EQ(model.GetShownCount(), shown) << when;
}

// The row relations against plain walks over the rows.
void ExpectRelationsHold(const TreeListModel& model, const std::string& when)
{
    // The row count doubles as the answer "no such row" in all three relations.
    const int64_t n = model.GetRowCount();
    for (int64_t r = 0; r < n; ++r) {
        int64_t previous = n;
        for (int64_t p = r - 1; p >= 0; --p)
            if (model.IsShown(p)) {
                previous = p;
                break;
            }
        ASSERT_EQ(model.PreviousShownRow(r), previous) << when << ", row " << r;
        int64_t parent = n;
        // A level 0 row has no parent, so the walk does not start. In tree mode hidden rows are
        // passed over; in a plain list they count as parents too.
        for (int64_t p = r - 1; p >= 0 && model.GetRow(r).level > 0; --p)
            if ((!model.IsTreeMode() || model.IsShown(p)) && model.GetRow(p).level < model.GetRow(r).level) {
                parent = p;
                break;
            }
        ASSERT_EQ(model.ParentRow(r), parent) << when << ", row " << r;
        // For a shown row the search has to find the row itself. A hidden row has position -1,
        // which every shown row meets, so the answer is the next shown row after it, or the row
        // count.
        const int64_t position = model.GetRow(r).displayPosition;
        int64_t found = n;
        for (int64_t p = r; p < n; ++p)
            if (model.IsShown(p) && model.GetRow(p).displayPosition >= position) {
                found = p;
                break;
            }
        ASSERT_EQ(model.FindShownRow(position, r), found) << when << ", row " << r;
    }
}

// Appends the rows one by one as shown, with the texts "row 0", "row 1" and so on. The header
// takes 20 pixels and a row 10, so a height of 20 + 3 * 10 makes a page of three rows; the default
// height holds 98.
TreeListModel MakeModel(const std::vector<int>& levels, int clientHeight = 1000)
{
    TreeListModel model;
    model.SetGeometry(400, clientHeight, 20, 10);
    for (size_t i = 0; i < levels.size(); ++i)
        model.Append(wxString::Format("row %zu", i), levels[i], false, false, true);
    return model;
}

// Asks every row, hidden ones included, so a selection left in a collapsed part shows up as well.
std::set<int64_t> Selected(const TreeListModel& model)
{
    std::set<int64_t> rows;
    for (int64_t r = 0; r < model.GetRowCount(); ++r)
        if (model.IsSelected(r))
            rows.insert(r);
    return rows;
}

// The source of row texts that the tests wrap in a lambda for FindRow, FindText and CopyText.
wxString TextOf(const TreeListModel& model, int64_t row)
{
    return model.GetText(row);
}

} // namespace

TEST(TreeListModelLayout, StreamingGivesTheSameLayoutAsAFullRecomputation)
{
    TreeListModel model = MakeModel({0, 1, 1, 0, 1});
    ExpectMatchesRecomputation(model, "0/1/1/0/1");
    // Worked out by hand: each row shows which connector columns continue below it.
    const uint32_t masks[] = {0b11, 0b11, 0b01, 0b10, 0b00};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(model.GetRow(r).displayPosition, r);
        EXPECT_EQ(model.GetRow(r).lineMask, masks[r]) << "row " << r;
    }
    EXPECT_EQ(model.GetCurrentRow(), 4); // the newest shown row is current
    // Nothing here opens rows 0 and 3: the shown children arriving below them did.
    EXPECT_TRUE(model.GetRow(0).expanded);
    EXPECT_TRUE(model.GetRow(3).expanded);
}

TEST(TreeListModelLayout, RandomLevelsCollapseAndExpandMatchRecomputation)
{
    // A fixed seed makes a failing round repeat. The generator's numbers are laid down by the
    // standard and are reduced with %, because the library's distributions may differ between
    // platforms.
    std::mt19937 random(20261217);
    for (int round = 0; round < 60; ++round) {
        TreeListModel model;
        model.SetGeometry(400, 300, 20, 10);
        // Rounds 4, 9, 14 and so on use a plain list, the others a tree.
        const bool tree = round % 5 != 4;
        model.SetTreeMode(tree);
        // Deep levels now and then, past the 32 connector columns, and jumps of several levels.
        const int deepest = round % 3 == 0 ? 40 : 4;
        int level = 0;
        for (int step = 0; step < 300; ++step) {
            // Seven steps in ten append, two toggle a row and one opens or closes all. An empty
            // list always appends, as there is no row to toggle.
            const int choice = int(random() % 10);
            const int64_t n = model.GetRowCount();
            std::string when = "round " + std::to_string(round) + " step " + std::to_string(step);
            if (choice < 7 || n == 0) {
                // Moves by -2 to 1 levels; a 2 is replaced by a jump of 0 to 5 levels down, so
                // rows also arrive with levels missing between them and the row above.
                const int move = int(random() % 5) - 2;
                level = std::clamp(level + (move == 2 ? int(random() % 6) : move), 0, deepest);
                model.Append("x", level, false, false, true);
                when += " append " + std::to_string(level);
            } else if (choice < 9) {
                const int64_t row = int64_t(random() % uint64_t(n));
                // The result is not looked at: a row without children or a plain list refuses the
                // change, and the layout has to hold either way.
                model.SetExpanded(row, !model.GetRow(row).expanded);
                when += " toggle " + std::to_string(row);
            } else {
                model.ExpandAll(random() % 2 == 0);
                when += " all";
            }
            ExpectMatchesRecomputation(model, when);
            // Without this the loop would go on after a mismatch and bury the first failing step
            // under later ones.
            if (HasFatalFailure())
                return;
            // The relation checks walk the rows again for each row, so they run at every fiftieth
            // step, six times a round.
            if (step % 50 == 49) {
                ExpectRelationsHold(model, when);
                if (HasFatalFailure())
                    return;
            }
            const int64_t current = model.GetCurrentRow();
            // Row 0 may be current while hidden: the first random level can be above 0, which
            // leaves the first row without a position.
            ASSERT_TRUE(current == -1 || model.IsShown(current) || current == 0) << when;
        }
    }
}

TEST(TreeListModelLayout, CollapseHidesChildrenAndMovesTheCurrentRowUp)
{
    TreeListModel model = MakeModel({0, 1, 1, 0, 1});
    model.SetCurrent(2);
    ASSERT_TRUE(model.SetExpanded(0, false));
    // Rows 0, 3 and 4 remain, so row 3 moves from position 3 to 1.
    EXPECT_EQ(model.GetShownCount(), 3);
    EXPECT_FALSE(model.IsShown(1));
    EXPECT_FALSE(model.IsShown(2));
    EXPECT_EQ(model.GetRow(3).displayPosition, 1);
    EXPECT_EQ(model.GetCurrentRow(), 0);       // up to the parent that now holds it
    EXPECT_FALSE(model.SetExpanded(0, false)); // no change, nothing to do
    EXPECT_FALSE(model.SetExpanded(2, true));  // a row without children
    ASSERT_TRUE(model.SetExpanded(0, true));
    EXPECT_EQ(model.GetShownCount(), 5);

    model.SetTreeMode(false);
    EXPECT_FALSE(model.SetExpanded(0, false)); // a plain list never collapses
    EXPECT_FALSE(model.ExpandAll(false));
    EXPECT_EQ(model.GetShownCount(), 5);
}

TEST(TreeListModelLayout, RowsArrivingUnderACollapsedRowStayHidden)
{
    TreeListModel model = MakeModel({0, 1});
    model.SetExpanded(0, false);
    model.Append("late hit", 1, false, false, true);
    EXPECT_FALSE(model.IsShown(2));
    // A row that arrives hidden does not become current, unlike a shown one. Row 0 became current
    // when closing it hid row 1.
    EXPECT_EQ(model.GetCurrentRow(), 0);
    model.Append("next file", 0, false, false, true);
    EXPECT_EQ(model.GetRow(3).displayPosition, 1);
    ExpectMatchesRecomputation(model, "collapsed parent");

    // Rows inserted hidden wait for the next layout; a negative level counts as 0.
    TreeListModel closed = MakeModel({0});
    // Appended as not shown, so it does not open row 0 the way a shown child would.
    closed.Append("hit", 1, false, false, false);
    closed.Append("odd", -3, false, false, true);
    EXPECT_EQ(closed.GetRow(2).level, 0);
    EXPECT_FALSE(closed.IsShown(1));
    EXPECT_EQ(closed.GetShownCount(), 2);
    // Lays out all rows again. Row 1 is left out because of the closed row above it, no longer
    // because of how it was appended.
    closed.UpdateVisibleRows();
    EXPECT_FALSE(closed.IsShown(1)); // its file row was never opened
    closed.SetExpanded(0, true);
    EXPECT_TRUE(closed.IsShown(1));
}

// ---- selection

namespace {

enum class Act { Click, Key, Toggle };

// One action on the six rows and the state expected after it. Each act reads its own columns:
// Click and Toggle use row, Key uses key; the other one holds a filler.
struct SelectionCase {
    const char* name;
    std::set<int64_t> before;
    int64_t current;
    int64_t anchor; // -1: Shift went down elsewhere
    Act act;
    int64_t row; // clicked or toggled row
    TreeListKey key;
    bool shift;
    // For Toggle this is passed as the second argument of ToggleSelection, where true drops the
    // other rows. That is the reverse of ctrl with a click, which keeps them.
    bool ctrl;
    std::set<int64_t> after;
    int64_t currentAfter;
};

} // namespace

// A plain click or arrow key onto another row drops the rest and flips the row it lands on. So
// with 1 and 2 selected and 1 current, a click on 2 leaves nothing selected, while ctrl and down
// onto the same row keeps both.
TEST(TreeListModelSelection, ClicksAndKeysFollowTheTable)
{
    using K = TreeListKey;
    // Rows: 0 (level 0), 1, 2 (level 1), 3 (level 0), 4, 5 (level 1); all shown.
    // clang-format off
    const SelectionCase cases[] = {
        {"click selects one row", {}, 0, -1, Act::Click, 2, K::Space, false, false, {2}, 2},
        {"click on another row drops the rest", {1, 4}, 1, -1, Act::Click, 3, K::Space, false, false, {3}, 3},
        {"click on the current row changes nothing", {2}, 2, -1, Act::Click, 2, K::Space, false, false, {2}, 2},
        {"click on a selected row that is not current leaves none", {1, 2}, 1, -1, Act::Click, 2, K::Space, false, false, {}, 2},
        {"ctrl+click adds a row", {1}, 1, -1, Act::Click, 3, K::Space, false, true, {1, 3}, 3},
        {"ctrl+click removes a selected row", {1, 3}, 3, -1, Act::Click, 1, K::Space, false, true, {3}, 1},
        {"ctrl+click on the current row toggles it", {1}, 1, -1, Act::Click, 1, K::Space, false, true, {}, 1},
        {"shift+click selects down from the anchor", {0}, 1, 1, Act::Click, 4, K::Space, true, false, {1, 2, 3, 4}, 4},
        {"shift+click selects up to the anchor", {}, 4, 4, Act::Click, 1, K::Space, true, false, {1, 2, 3, 4}, 1},
        {"shift+click on the anchor selects it alone", {0, 5}, 2, 2, Act::Click, 2, K::Space, true, false, {2}, 2},
        {"shift+click without an anchor starts at the current row", {}, 2, -1, Act::Click, 4, K::Space, true, false, {2, 3, 4}, 4},
        {"down selects the next row", {1}, 1, -1, Act::Key, 0, K::Down, false, false, {2}, 2},
        {"down onto a selected row keeps its old state", {1, 2}, 1, -1, Act::Key, 0, K::Down, false, false, {}, 2},
        {"ctrl+down adds the next row", {1}, 1, -1, Act::Key, 0, K::Down, false, true, {1, 2}, 2},
        {"ctrl+down onto a selected row keeps it", {1, 2}, 1, -1, Act::Key, 0, K::Down, false, true, {1, 2}, 2},
        {"shift+down extends from the anchor", {1}, 1, 1, Act::Key, 0, K::Down, true, false, {1, 2}, 2},
        {"shift+up extends upwards", {3}, 3, 3, Act::Key, 0, K::Up, true, false, {2, 3}, 2},
        {"home", {3}, 3, -1, Act::Key, 0, K::Home, false, false, {0}, 0},
        {"end", {}, 1, -1, Act::Key, 0, K::End, false, false, {5}, 5},
        {"up without a current row goes to the last row", {}, -1, -1, Act::Key, 0, K::Up, false, false, {5}, 5},
        {"down without a current row goes to the first", {}, -1, -1, Act::Key, 0, K::Down, false, false, {0}, 0},
        {"up on the first row does nothing", {0}, 0, -1, Act::Key, 0, K::Up, false, false, {0}, 0},
        {"down on the last row does nothing", {5}, 5, -1, Act::Key, 0, K::Down, false, false, {5}, 5},
        {"left on a child goes to its parent", {5}, 5, -1, Act::Key, 0, K::Left, false, false, {3}, 3},
        {"left on an open parent closes it and stays", {3}, 3, -1, Act::Key, 0, K::Left, false, false, {3}, 3},
        {"right on an open parent goes to its first child", {}, 3, -1, Act::Key, 0, K::Right, false, false, {4}, 4},
        {"right on a row without children does nothing", {2}, 2, -1, Act::Key, 0, K::Right, false, false, {2}, 2},
        {"space leaves the selection", {1}, 0, -1, Act::Key, 0, K::Space, false, false, {1}, 0},
        {"page down leaves the selection", {1}, 1, -1, Act::Key, 0, K::PageDown, false, false, {1}, 1},
        {"toggle exclusive", {0, 5}, 0, -1, Act::Toggle, 3, K::Space, false, true, {3}, 3},
        {"toggle keeping others", {0, 5}, 0, -1, Act::Toggle, 5, K::Space, false, false, {0}, 5},
    };
    // clang-format on
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Six rows on a page of three, so the moves to far rows also leave the page.
        TreeListModel model = MakeModel({0, 1, 1, 0, 1, 1}, 20 + 3 * 10);
        for (int64_t r : c.before)
            model.SetSelected(r, true);
        // The anchor is the row that is current when Shift goes down, so it has to be set before
        // the case's own current row. The other way round, the anchor row would stay current.
        if (c.anchor >= 0) {
            model.SetCurrent(c.anchor);
            model.ShiftPressed(true);
        }
        model.SetCurrent(c.current);
        // Read after the setup, so the comparison below covers the action alone.
        const uint64_t toggles = model.ToggleCount();
        switch (c.act) {
        case Act::Click:
            model.SelectByClick(c.shift, c.ctrl, c.row);
            break;
        case Act::Key:
            model.KeyPress(c.key, c.shift, c.ctrl);
            break;
        case Act::Toggle:
            model.ToggleSelection(c.row, c.ctrl);
            break;
        }
        EXPECT_EQ(Selected(model), c.after);
        EXPECT_EQ(model.GetCurrentRow(), c.currentAfter);
        // The model's count has to agree with the rows that report themselves as selected.
        EXPECT_EQ(model.GetSelectedCount(), int64_t(c.after.size()));
        // Row 0 stays open except when Space is pressed on it. The act is tested as well because
        // Click and Toggle cases carry Space as their filler key.
        EXPECT_EQ(model.GetRow(0).expanded, !(c.act == Act::Key && c.key == K::Space && c.current == 0));
        if (c.act == Act::Toggle) {
            EXPECT_EQ(model.ToggleCount(), toggles + 1);
        }
    }
}

TEST(TreeListModelSelection, KeysOnParentsAndScrolledPages)
{
    TreeListModel model = MakeModel({0, 1, 1, 0, 1, 1}, 20 + 3 * 10);
    model.SetCurrent(3);
    EXPECT_TRUE(model.KeyPress(TreeListKey::Left, false, false)); // an open parent closes first
    EXPECT_FALSE(model.GetRow(3).expanded);
    // Closing row 3 hides rows 4 and 5.
    EXPECT_EQ(model.GetShownCount(), 4);
    EXPECT_TRUE(model.KeyPress(TreeListKey::Right, false, false)); // and opens again
    EXPECT_TRUE(model.GetRow(3).expanded);
    EXPECT_TRUE(model.KeyPress(TreeListKey::Space, false, false));
    EXPECT_FALSE(model.GetRow(3).expanded);
    // Opening and closing with Left, Right and Space selected nothing; a row is selected when a
    // key moves to it.
    EXPECT_TRUE(Selected(model).empty());

    // Moving past the page scrolls it; Page keys scroll and leave the rows alone.
    TreeListModel tall = MakeModel({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 20 + 3 * 10 + 5);
    EXPECT_EQ(tall.GetFullRowsPerPage(), 3);
    EXPECT_EQ(tall.GetRowsPerPage(), 4);
    tall.SetCurrent(0);
    tall.SetSelected(0, true);
    tall.KeyPress(TreeListKey::End, false, false);
    // Ten rows less the three that fit give 7 as the last top.
    EXPECT_EQ(tall.GetTop(), 7);
    tall.KeyPress(TreeListKey::Home, false, false);
    EXPECT_EQ(tall.GetTop(), 0);
    EXPECT_TRUE(tall.KeyPress(TreeListKey::PageDown, false, false));
    EXPECT_EQ(tall.GetTop(), 3);
    EXPECT_EQ(tall.GetCurrentRow(), 0);
    EXPECT_EQ(Selected(tall), std::set<int64_t>{0});
    // The top goes from 3 to 6, and the next page would be 9 but stops at 7.
    tall.KeyPress(TreeListKey::PageDown, false, false);
    tall.KeyPress(TreeListKey::PageDown, false, false);
    EXPECT_EQ(tall.GetTop(), 7); // the last full page, not past it
    EXPECT_FALSE(tall.KeyPress(TreeListKey::PageDown, false, false));
    tall.KeyPress(TreeListKey::PageUp, false, false);
    EXPECT_EQ(tall.GetTop(), 4);
    // With the top at 4 the page holds rows 4 to 6.
    EXPECT_TRUE(tall.SetCurrentRow(5)); // on the page: no scroll
    EXPECT_EQ(tall.GetTop(), 4);
    EXPECT_TRUE(tall.SetCurrentRow(1)); // off the page: scrolled to the top
    EXPECT_EQ(tall.GetTop(), 1);
}

TEST(TreeListModelSelection, EmptyListIgnoresEveryKey)
{
    TreeListModel model;
    model.SetGeometry(100, 100, 10, 10);
    // Bit 0 of mods is Shift and bit 1 is Ctrl, so each key is tried with all four combinations.
    for (TreeListKey key :
         {TreeListKey::Space, TreeListKey::Home, TreeListKey::End, TreeListKey::Up, TreeListKey::Down,
          TreeListKey::Left, TreeListKey::Right, TreeListKey::PageUp, TreeListKey::PageDown})
        for (int mods = 0; mods < 4; ++mods)
            EXPECT_FALSE(model.KeyPress(key, mods & 1, mods & 2));
    EXPECT_EQ(model.GetCurrentRow(), -1);
    EXPECT_EQ(model.ToggleCount(), 0u);
    model.SelectByClick(false, false, 0);
    EXPECT_FALSE(model.ToggleSelection(0, true));
    wxString text = "untouched";
    // Without rows the copy reports failure and leaves the caller's string as it was, header
    // included.
    EXPECT_FALSE(model.CopyText(
        "header", [&](int64_t r) { return TextOf(model, r); }, &text));
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(
        model.FindRow(TreeListMatcher("x", false, false), true, [&](int64_t r) { return TextOf(model, r); }),
        -1);
    EXPECT_EQ(model.RowFromY(50), 0); // the row count: nothing there
}

// ---- find

TEST(TreeListModelFind, WholeWordIsJudgedInTheFullRowText)
{
    // Row and text are given as UTF-8. Digits separate words in this search, whereas FindInUtf8
    // counts them as word characters and does not find "b" as a word in "a1b".
    struct Case {
        const char* row;
        const char* text;
        bool matchCase;
        bool wholeWord;
        bool matches;
    } cases[] = {
        {"abab", "ab", false, true, false},
        {"xabab", "ab", false, true, false},
        {"abab ab", "ab", false, true, true},
        {"ab", "ab", false, true, true},
        {"ab1", "ab", false, true, true}, // digits separate words
        {"2ab", "ab", false, true, true},
        {"ab_", "ab", false, true, false}, // "_" belongs to words
        {"_ab", "ab", false, true, false},
        {"ab.c", "ab", false, true, true},
        {"\u00e9ab", "ab", false, true, false}, // letters of every script belong to words
        {"\u2014ab", "ab", false, true, true},
        {"a\1\2ab\1\3", "ab", false, true, true}, // the results' markers are no letters
        {"XaBx", "ab", false, false, true},
        {"XaBx", "ab", true, false, false},
        {"XabX", "ab", true, false, true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", false, false, true},
        {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true, false, false},
        {"row", "", false, false, false},   // an empty text finds nothing
        {"ab", "abc", false, false, false}, // longer than the row
        {"", "a", false, false, false},
    };
    for (const Case& c : cases) {
        // A rejected occurrence must not end the search: in "abab ab" the first two are parts of a
        // word and the one at 5 is the match.
        const TreeListMatcher matcher(wxString::FromUTF8(c.text), c.matchCase, c.wholeWord);
        EXPECT_EQ(matcher.Matches(wxString::FromUTF8(c.row)), c.matches)
            << "'" << c.row << "' / '" << c.text << "' case " << c.matchCase << " word " << c.wholeWord;
    }
}

TEST(TreeListModelFind, HiddenRowsAreFoundWithoutShowingThem)
{
    TreeListModel model;
    model.SetGeometry(400, 20 + 2 * 10, 20, 10);
    const char* texts[] = {"file one", "hit alpha", "hit beta", "file two", "hit gamma", "hit alpha"};
    const int levels[] = {0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        model.Append(texts[i], levels[i], false, false, true);
    // Leaves rows 0 and 3 shown and the four hits hidden.
    model.ExpandAll(false);
    model.SetCurrent(0);
    model.SetSelected(0, true);
    auto textOf = [&](int64_t r) { return TextOf(model, r); };
    const TreeListMatcher gamma("GAMMA", false, false);
    ASSERT_TRUE(model.FindText(gamma, true, textOf));
    EXPECT_EQ(model.GetCurrentRow(), 4);
    // The hit replaces the selection, so row 0 is no longer selected.
    EXPECT_EQ(Selected(model), std::set<int64_t>{4});
    EXPECT_FALSE(model.IsShown(4));
    EXPECT_FALSE(model.GetRow(3).expanded);
    // A hidden row has no position to scroll to, so the page stays.
    EXPECT_EQ(model.GetTop(), 0);

    // From the current row on, in either direction, without wrapping round; the current row itself is
    // skipped, so after the dialog makes row 0 current a search down starts at row 1.
    const TreeListMatcher alpha("alpha", true, true);
    // Row 4 is current, with one "alpha" row on each side of it.
    EXPECT_EQ(model.FindRow(alpha, true, textOf), 5);
    EXPECT_EQ(model.FindRow(alpha, false, textOf), 1);
    model.SetCurrent(5);
    EXPECT_EQ(model.FindRow(alpha, true, textOf), -1);
    model.SetCurrent(1);
    EXPECT_EQ(model.FindRow(alpha, true, textOf), 5);
    model.SetCurrent(0);
    // Row 0 contains "file" too but is the current row, so the next one, row 3, is found.
    EXPECT_EQ(model.FindRow(TreeListMatcher("file", false, false), true, textOf), 3);
    model.SetCurrent(4);
    ASSERT_TRUE(model.FindText(alpha, true, textOf));
    EXPECT_EQ(Selected(model), std::set<int64_t>{5});
    ASSERT_TRUE(model.FindText(alpha, false, textOf));
    EXPECT_EQ(Selected(model), std::set<int64_t>{1});
    // A hit that was selected already stays selected: the toggle is followed by selecting it.
    model.SetCurrent(0);
    ASSERT_TRUE(model.FindText(alpha, true, textOf));
    EXPECT_EQ(Selected(model), std::set<int64_t>{1});
    EXPECT_EQ(model.GetCurrentRow(), 1);
    // Up from the last row with no current row.
    model.SetCurrent(-1);
    EXPECT_EQ(model.FindRow(alpha, false, textOf), 5);
    EXPECT_FALSE(model.FindText(TreeListMatcher("nowhere", false, false), true, textOf));
    // A search without a hit leaves the selection as it was.
    EXPECT_EQ(Selected(model), std::set<int64_t>{1});
}

// ---- copy

TEST(TreeListModelCopy, ShownRowsSelectedOrAllWithCrLf)
{
    TreeListModel model = MakeModel({0, 1, 1, 0, 1});
    auto textOf = [&](int64_t r) { return TextOf(model, r); };
    wxString text;
    // With nothing selected all shown rows are copied, each one ended by CR LF, the last included.
    ASSERT_TRUE(model.CopyText("", textOf, &text));
    EXPECT_EQ(text, "row 0\r\nrow 1\r\nrow 2\r\nrow 3\r\nrow 4\r\n");

    model.SetSelected(2, true);
    model.SetSelected(4, true);
    // The header goes in front as it is and brings its own line end. The string's earlier content
    // is replaced, not added to.
    ASSERT_TRUE(model.CopyText("Header\r\n", textOf, &text));
    EXPECT_EQ(text, "Header\r\nrow 2\r\nrow 4\r\n");

    // Hidden rows are never copied: a selection that lies only in a collapsed part copies every shown row.
    model.SetSelected(4, false);
    model.SetExpanded(0, false);
    ASSERT_TRUE(model.CopyText("", textOf, &text));
    // Rows 1 and 2 are hidden under row 0, so they are missing although everything shown is
    // copied.
    EXPECT_EQ(text, "row 0\r\nrow 3\r\nrow 4\r\n");
}

// ---- scrolling

TEST(TreeListModelScroll, BarsClampsWheelAndHorizontalSteps)
{
    std::vector<int> levels(100, 0);
    TreeListModel model = MakeModel(levels, 20 + 10 * 10);
    // The bar holds the position, the page and the total, here in rows.
    EXPECT_EQ(model.VerticalBar(), (TreeListBar{0, 10, 100}));
    // -5 is clamped to 0, where the list already is, and false means nothing moved.
    EXPECT_FALSE(model.ScrollTo(-5));
    EXPECT_TRUE(model.ScrollTo(1000));
    // A hundred rows less a page of ten.
    EXPECT_EQ(model.GetTop(), 90);
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::Top, 0));
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::LineDown, 0));
    EXPECT_EQ(model.GetTop(), 1);
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::PageDown, 0));
    EXPECT_EQ(model.GetTop(), 11);
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::PageUp, 0));
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::LineUp, 0));
    EXPECT_EQ(model.GetTop(), 0);
    EXPECT_FALSE(model.ScrollVertical(TreeListScroll::LineUp, 0));
    // The second argument matters for Thumb, where it is the new top; the other calls pass 0.
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::Thumb, 42));
    EXPECT_EQ(model.GetTop(), 42);
    EXPECT_TRUE(model.ScrollVertical(TreeListScroll::Bottom, 0));
    EXPECT_EQ(model.GetTop(), 90);
    EXPECT_EQ(model.VerticalBar(), (TreeListBar{90, 10, 100}));

    // Smooth scrolling: rotations of a tenth of a notch add up to whole rows.
    model.ScrollTo(50);
    // Ten times -12 is one full notch of 120, which at three lines a notch is three rows down, 50
    // to 53.
    for (int i = 0; i < 10; ++i)
        model.Wheel(-12, 120, 3);
    EXPECT_EQ(model.GetTop(), 53);
    // Five times 12 at three lines makes 180 of 120: one row up and a rest of 60.
    for (int i = 0; i < 5; ++i)
        model.Wheel(12, 120, 3);
    EXPECT_EQ(model.GetTop(), 52); // 180 of 120: one row, half a row kept
    model.Wheel(60, 120, 3);
    // 60 at three lines is 180, and with the 60 kept from before 240: two rows, 52 to 50.
    EXPECT_EQ(model.GetTop(), 50);
    EXPECT_FALSE(model.Wheel(120, 0, 3)); // a device without a delta scrolls nothing

    // Rows from heights: the header counts as row 0.
    model.ScrollTo(10);
    EXPECT_EQ(model.RowFromY(5), 0);
    EXPECT_EQ(model.RowFromY(20), 10);
    // 39 less the header is 19, one whole row below the top row 10.
    EXPECT_EQ(model.RowFromY(39), 11);
    int y = 0;
    EXPECT_TRUE(model.RowTop(12, &y));
    // Two rows below the top: 20 + 2 * 10.
    EXPECT_EQ(y, 40);
    // Row 9 lies above the page, so it has no height to report.
    EXPECT_FALSE(model.RowTop(9, &y));

    // Horizontal: no bar while every row fits; steps of a twentieth and a fifth, never below 0.
    model.NoteRowWidth(300);
    EXPECT_EQ(model.HorizontalBar(), (TreeListBar{0, 0, 0}));
    model.NoteRowWidth(1000);
    EXPECT_EQ(model.HorizontalBar(), (TreeListBar{0, 200, 800}));
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::LineDown, 0));
    // A twentieth of the widest row, 1000, is 50 and a fifth is 200, so the next step ends at 250.
    EXPECT_EQ(model.GetHorizontalOffset(), 50);
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::PageDown, 0));
    EXPECT_EQ(model.GetHorizontalOffset(), 250);
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::PageUp, 0));
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::LineUp, 0));
    EXPECT_EQ(model.GetHorizontalOffset(), 0);
    model.ScrollHorizontal(TreeListScroll::Thumb, 30);
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::LineUp, 0)); // less than one step left: 0
    EXPECT_EQ(model.GetHorizontalOffset(), 0);
    model.ScrollHorizontal(TreeListScroll::Thumb, 600);
    EXPECT_FALSE(model.ScrollHorizontal(TreeListScroll::LineDown, 0)); // past half the width: no further
    // Bottom goes to half the widest row, which from 600 is a move back to 500.
    EXPECT_TRUE(model.ScrollHorizontal(TreeListScroll::Bottom, 0));
    EXPECT_EQ(model.GetHorizontalOffset(), 500);
    model.ScrollHorizontal(TreeListScroll::Thumb, 5000);
    // Dragging the thumb may go past that half, but not past the widest row.
    EXPECT_EQ(model.GetHorizontalOffset(), 1000);

    model.Clear();
    EXPECT_EQ(model.GetTop(), 0);
    EXPECT_EQ(model.GetHorizontalOffset(), 0);
    EXPECT_EQ(model.GetWidestRow(), 0);
    EXPECT_EQ(model.GetCurrentRow(), -1);
    // Clearing drops rows, offsets and the widest row but keeps the geometry, so the page is still
    // ten.
    EXPECT_EQ(model.VerticalBar(), (TreeListBar{0, 10, 0}));
}

TEST(TreeListModelScroll, CollapsingKeepsTopWithinTheRows)
{
    std::vector<int> levels = {0};
    levels.insert(levels.end(), 50, 1);
    TreeListModel model = MakeModel(levels, 20 + 10 * 10);
    // 51 rows on a page of ten allow a top of up to 41. Once closed, a single row is left and the
    // top has to fall back to 0.
    model.ScrollTo(40);
    model.SetExpanded(0, false);
    EXPECT_EQ(model.GetTop(), 0);
}

// ---- text store

TEST(TreeListModelText, TextsComeBackExactly)
{
    wxString surrogate;
    surrogate.append(1, wchar_t(0xD800)); // a lone surrogate read from a broken UTF-16 file
    const wxString texts[] = {
        "",
        "plain ASCII \x01\x01 with markers \x01\x02hit\x01\x03",
        wxString::FromUTF8("gr\xc3\xbc\xc3\x9f \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"),
        "a" + surrogate + "b",
        wxString('x', 3 * 1024 * 1024), // longer than one block of the store
    };
    TreeListModel model;
    // The long text goes in once, in the first round, and the short ones 2000 times. The reading
    // loop below repeats the same condition, because the row numbers match the texts only if both
    // skip alike.
    for (int round = 0; round < 2000; ++round)
        for (const wxString& text : texts)
            if (round == 0 || text.length() < 100)
                model.Append(text, 0, false, false, true);
    int64_t row = 0;
    for (int round = 0; round < 2000; ++round)
        for (const wxString& text : texts)
            if (round == 0 || text.length() < 100) {
                ASSERT_EQ(model.GetText(row), text) << "row " << row;
                ++row;
            }
    // Rows outside the list give an empty text. After the loops row is one past the last.
    EXPECT_EQ(model.GetText(-1), "");
    EXPECT_EQ(model.GetText(row), "");
}

TEST(TreeListModelText, BytesAppendedAsTheyAreMatchTextsAppendedAsStrings)
{
    wxString surrogate;
    surrogate.append(1, wchar_t(0xDC00));
    const wxString texts[] = {
        "",
        "Line 12 - \x01\x02return\x01\x03 0;",
        wxString::FromUTF8("gr\xc3\xbc\xc3\x9f \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"),
        "a" + surrogate + "b",
        wxString('y', 5 * 1024 * 1024), // longer than one block of the store
    };
    struct Case {
        int level;
        bool show;
    };
    // Every text is appended at each level and show flag, so the layout is compared along with the
    // bytes, including a level below 0 and rows that arrive hidden.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-3, true}, {1, false}};
    TreeListModel strings, bytes;
    for (const Case& c : cases)
        for (const wxString& text : texts) {
            std::string encoded;
            // Encodes the characters one at a time, the lone surrogate too, since the bytes must
            // equal those Append stores for the same string.
            for (wxUniChar ch : text)
                AppendUtf8(encoded, char32_t(ch.GetValue()));
            const int64_t a = strings.Append(text, c.level, false, false, c.show);
            const int64_t b =
                bytes.AppendUtf8(encoded.data(), uint32_t(encoded.size()), c.level, false, false, c.show);
            // Both calls return the new row's number, and the comparison below pairs the rows by
            // it.
            ASSERT_EQ(a, b);
        }
    ASSERT_EQ(strings.GetRowCount(), bytes.GetRowCount());
    for (int64_t row = 0; row < strings.GetRowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bytes.GetText(row), strings.GetText(row));
        uint32_t a = 0, b = 0;
        const char* pa = strings.GetTextBytes(row, &a);
        const char* pb = bytes.GetTextBytes(row, &b);
        // The lengths must agree before the bytes are compared; each string is built from its
        // pointer and length, not up to a terminator.
        ASSERT_EQ(a, b);
        EXPECT_EQ(std::string(pa, a), std::string(pb, b));
        EXPECT_EQ(bytes.GetRow(row).level, strings.GetRow(row).level);
        EXPECT_EQ(bytes.GetRow(row).displayPosition, strings.GetRow(row).displayPosition);
        EXPECT_EQ(bytes.GetRow(row).lineMask, strings.GetRow(row).lineMask);
    }
    EXPECT_EQ(bytes.GetShownCount(), strings.GetShownCount());
    EXPECT_EQ(bytes.GetCurrentRow(), strings.GetCurrentRow());
}

TEST(TreeListModelLayout, AppendedRowsNameTheFirstPositionThatLooksDifferent)
{
    // Rows already there (levels), then one appended (level, shown), and the first display position
    // whose row changed: the new row's own, a row before it that gained a button or an open state,
    // or the first row a connector line now passes through.
    struct Case {
        const char* name;
        std::vector<int> before;
        int level;
        bool show;
        // INT64_MAX: nothing that is shown changed.
        int64_t first;
    };
    // The rows before are all shown, so a position is also a row number. With levels 0, 1, 1
    // another level 1 row changes row 2 first, as rows 0 and 1 already had that column. A level 0
    // row after 0, 1, 1, 1 gives column 0 to all rows above, so the change starts at 0.
    const Case cases[] = {
        {"first row", {}, 0, true, 0},
        {"a sibling continues the line of the one before", {0, 1, 1}, 1, true, 2},
        {"a child of the last row", {0, 1, 1}, 2, true, 2},
        {"a first child opens its parent", {0, 1}, 2, true, 1},
        {"a new file row draws its line through the hits", {0, 1, 1, 1}, 0, true, 0},
        {"a deeper row appended hidden gives its parent a button", {0, 0}, 1, false, 1},
        {"a sibling appended hidden changes nothing", {0, 0}, 0, false, INT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeListModel model;
        for (int level : c.before)
            model.Append("row", level, false, false, true);
        // The rows just appended left a position behind; taking it lets the next answer speak for
        // the one new row.
        model.TakeFirstChangedPosition();
        EXPECT_EQ(model.TakeFirstChangedPosition(), INT64_MAX) << "asking hands the position over";
        model.Append("new", c.level, false, false, c.show);
        EXPECT_EQ(model.TakeFirstChangedPosition(), c.first);
    }
    // Laying the rows out again and clearing them change every position.
    TreeListModel model;
    model.Append("row", 0, false, false, true);
    // Taken here so that the 0 below comes from the switch to a plain list and not from the
    // append.
    model.TakeFirstChangedPosition();
    model.SetTreeMode(false);
    EXPECT_EQ(model.TakeFirstChangedPosition(), 0);
    model.Clear();
    EXPECT_EQ(model.TakeFirstChangedPosition(), 0);
}

TEST(TreeListModelText, LevelsAreKeptWithinTheirRange)
{
    struct Case {
        int given;
        int kept;
    };
    // 31 and 32 lie on both sides of the last connector column: the level itself is kept beyond
    // the mask's range. 40000 and INT_MAX have to stop at kMaxLevel and not wrap round to a small
    // or negative level.
    const Case cases[] = {{-3, 0},
                          {0, 0},
                          {1, 1},
                          {31, 31},
                          {32, 32},
                          {TreeListModel::kMaxLevel, TreeListModel::kMaxLevel},
                          {40000, TreeListModel::kMaxLevel},
                          {INT_MAX, TreeListModel::kMaxLevel}};
    for (const Case& c : cases) {
        TreeListModel strings, bytes;
        strings.Append("row", c.given, false, false, true);
        // The length is given without the terminating zero. Both ways of appending have to keep
        // the level in the same range.
        bytes.AppendUtf8("row", 3, c.given, false, false, true);
        EXPECT_EQ(strings.GetRow(0).level, c.kept) << c.given;
        EXPECT_EQ(bytes.GetRow(0).level, c.kept) << c.given;
    }
}
