// The series dialogs opened from the Series menu: page selection and page properties.
#include "FrontEndFixture.h"

#include "Kolt_Front_End/frmPageProperties.h"
#include "Kolt_Front_End/frmSelectPages.h"
#include "host/com/Variant.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::makeDate;

// Drives the dialogs by clicking their widgets and then compares two results: the flags stored in
// the model and the icons in the panel's tree. The helpers fetch the series anew on each use,
// because Open reloads the document.
class SeriesDialogsTest : public MapBookTest {
protected:
    void Open(const SeriesSetup& setup) {
        StartHost();
        StoreAndReopen({setup});
        // Drops what start-up and reopening recorded, so the empty-message checks at the end of a
        // test cover the dialogs alone.
        ui.clear();
    }
    ComPtr<IOruMapPage> PageAt(int i) const { return model::Page(firstSeries().get(), i); }
    void SetExtentType(LONG type) {
        model::Query<IOruMapSeriesOptions>(firstSeries().get())->put_ExtentType(&type);
    }
    std::vector<bool> Flags() const {
        std::vector<bool> out;
        for (int i = 0; i < model::PageCount(firstSeries().get()); ++i)
            out.push_back(model::EnablePage(PageAt(i).get()));
        return out;
    }
    std::vector<bool> Images() {
        std::vector<bool> out;
        // Tree nodes count from 1 and the pages begin at node 3, so five pages occupy nodes 3 to
        // 7. Image 5 is the one an enabled page shows.
        for (int i = 3; i <= tree().count(); ++i)
            out.push_back(tree().node(i).image() == 5);
        return out;
    }
    // Opens the page selection from the menu and lets f drive it.
    void Select(std::function<void(frmSelectPages&)> f) {
        // The answer has to be waiting before the menu click, since the click opens the dialog
        // modally and returns only after it closes. That also lets f capture the caller's locals
        // by reference.
        ui.answerModal([f](QWidget* w) {
            auto* dialog = dynamic_cast<frmSelectPages*>(w);
            EXPECT_TRUE(dialog);
            // EXPECT_TRUE does not stop the test, so a different form must be kept from being
            // dereferenced.
            if (dialog)
                f(*dialog);
            return 0;
        });
        panel().mnuSeries_Click(0);
    }
};

// Five pages give each comparison values on, below and above its limit.
SeriesSetup FivePages() {
    SeriesSetup setup;
    setup.pages = {"A1", "B1", "C1", "D1", "E1"};
    return setup;
}

TEST_F(SeriesDialogsTest, PagesAreSelectedByTheirLastOutputDate) {
    Open(FivePages());
    // C1 lies exactly on the "before" limit used below and E1 exactly on the "after" limit, while
    // D1 is one day past it.
    const DATE dates[] = {makeDate(2004, 12, 31), makeDate(1900, 1, 1), makeDate(2005, 1, 1),
                          makeDate(2002, 1, 2), makeDate(2002, 1, 1)};
    for (int i = 0; i < 5; ++i)
        model::SetLastOutputted(PageAt(i).get(), dates[i]);
    struct Case {
        const char* before;
        const char* after;
        std::vector<bool> enabled;
    };
    // A single limit is exclusive: before 01/01/05 drops C1, and after 01/01/02 drops E1 as well
    // as B1. Both limits together form an inclusive range, which brings C1 and E1 back and leaves
    // out only B1 with its 1900 date. The last case repeats the first with unpadded parts and a
    // four-digit year.
    const Case cases[] = {
        {"01/01/05", "", {true, true, false, true, true}},
        {"", "01/01/02", {true, false, true, true, false}},
        {"01/01/05", "01/01/02", {true, false, true, true, true}},
        {"1/1/2005", "", {true, true, false, true, true}},
    };
    // Pages are switched on as well as off: E1, disabled by the second case, must be enabled again
    // by the third.
    for (const Case& c : cases) {
        Select([&](frmSelectPages& d) {
            d.optSelection[2]->click();
            EXPECT_FALSE(d.cmdOK->isEnabled()) << "both boxes empty";
            d.txtBefore->setText(c.before);
            // setText sends no key event, so the handler is called directly, as typing would do.
            d.txtBefore_KeyUp();
            d.txtAfter->setText(c.after);
            d.txtAfter_KeyUp();
            EXPECT_TRUE(d.cmdOK->isEnabled());
            d.cmdOK->click();
        });
        EXPECT_EQ(Flags(), c.enabled) << c.before << " / " << c.after;
        EXPECT_EQ(Images(), c.enabled);
    }
    // A date that is none keeps OK disabled.
    Select([](frmSelectPages& d) {
        d.optSelection[2]->click();
        d.txtBefore->setText("13/45/02");
        d.txtBefore_KeyUp();
        EXPECT_FALSE(d.cmdOK->isEnabled());
        d.cmdCancel->click();
    });
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// First checks that the scale choice is locked in a default series and that the second option
// disables every page, then changes the extent type and runs the comparisons.
TEST_F(SeriesDialogsTest, ScalesCompareOnlyInADataDrivenSeries) {
    Open(FivePages());
    Select([](frmSelectPages& d) {
        EXPECT_FALSE(d.optSelection[3]->isEnabled());
        EXPECT_TRUE(d.optSelection[0]->isChecked());
        d.optSelection[1]->click();
        d.cmdOK->click();
    });
    EXPECT_EQ(Flags(), std::vector<bool>(5, false));
    EXPECT_EQ(Images(), std::vector<bool>(5, false));

    // Set in the model between two dialogs; the next one opened has the scale option enabled.
    SetExtentType(2);
    // Two pages equal the limit of 5000, one is just below it, and one has scale 0.
    const double scales[] = {5000, 12000, 4999, 5000, 0};
    for (int i = 0; i < 5; ++i)
        model::SetPageScale(PageAt(i).get(), scales[i]);
    struct Case {
        const char* op;
        const char* value;
        std::vector<bool> enabled;
    };
    // With 5000, ">=" takes A1, B1 and D1, and "<>" takes the other three values: 12000, 4999 and
    // 0. The comma in "5,000" is read as grouping, so "<" finds 4999 and 0. Scale 0 takes part
    // like any number, as "=" shows by matching E1 alone.
    const Case cases[] = {{">=", "5000", {true, true, false, true, false}},
                          {"<>", "5000", {false, true, true, false, true}},
                          {"<", "5,000", {false, false, true, false, true}},
                          {"=", "0", {false, false, false, false, true}}};
    for (const Case& c : cases) {
        Select([&](frmSelectPages& d) {
            EXPECT_TRUE(d.optSelection[3]->isEnabled());
            // Six operators are offered; the cases use four of them.
            EXPECT_EQ(d.cmbScale->count(), 6);
            d.optSelection[3]->click();
            EXPECT_FALSE(d.cmdOK->isEnabled());
            d.cmbScale->setCurrentText(c.op);
            // One letter empties the whole box, digits included, and so OK stays disabled.
            d.txtScale->setText("12a");
            d.txtScale_KeyUp();
            EXPECT_EQ(d.txtScale->text().toStdString(), "") << "letters vanish";
            EXPECT_FALSE(d.cmdOK->isEnabled());
            d.txtScale->setText(c.value);
            d.txtScale_KeyUp();
            EXPECT_TRUE(d.cmdOK->isEnabled());
            d.cmdOK->click();
        });
        EXPECT_EQ(Flags(), c.enabled) << c.op << " " << c.value;
        EXPECT_EQ(Images(), c.enabled);
    }
    // Cancel changes nothing.
    Select([](frmSelectPages& d) {
        d.optSelection[0]->click();
        d.cmdCancel->click();
    });
    // The last case left only E1 enabled, so a selection applied in spite of Cancel would show up
    // here.
    EXPECT_EQ(Flags(), cases[3].enabled);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// Walks through one dialog session cell by cell: name, scale, output date and finally the position
// column. The grid is checked after each update, the model once the dialog has closed.
TEST_F(SeriesDialogsTest, PagePropertiesEditOnePageValueAtATime) {
    SeriesSetup setup;
    // A start other than 1 makes page numbers (5, 6, 7) differ from positions (1, 2, 3), so the
    // first column shows which of them it uses.
    setup.startNumber = 5;
    Open(setup);
    // Gives the date cell a known content to compare with.
    model::SetLastOutputted(PageAt(0).get(), makeDate(1900, 1, 1));
    ui.answerModal([&](QWidget* w) {
        auto* d = dynamic_cast<frmPageProperties*>(w);
        EXPECT_TRUE(d);
        auto* grid = d->grdPages;
        EXPECT_EQ(grid->columnCount(), 5);
        EXPECT_EQ(grid->rowCount(), 3);
        std::vector<std::string> headers;
        for (int c = 0; c < 5; ++c)
            headers.push_back(grid->horizontalHeaderItem(c)->text().toStdString());
        EXPECT_EQ(headers, (std::vector<std::string>{"Number", "Tile Name", "Scale", "Rotation",
                                                     "Last Output"}));
        EXPECT_EQ(grid->item(0, 0)->text().toStdString(), "1") << "positions, not page numbers";
        EXPECT_EQ(grid->item(2, 0)->text().toStdString(), "3");
        EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "2000");
        EXPECT_EQ(grid->item(0, 4)->text().toStdString(), "1/1/1900");
        EXPECT_EQ(d->lblTile->text().toStdString(), "Page:");
        EXPECT_FALSE(d->cmdUpdate->isEnabled());

        // Before a page cell is entered typing enables nothing.
        d->txtUpdate->setText("01/01/2003");
        d->txtUpdate_KeyUp();
        EXPECT_FALSE(d->cmdUpdate->isEnabled());

        // Entering a cell loads its value into the edit box and lets the column decide the label
        // and the check applied to typed text.
        grid->setCurrentCell(0, 1);
        EXPECT_EQ(d->lblTile->text().toStdString(), "Page: A1");
        EXPECT_EQ(d->lblType->text().toStdString(), "Name:");
        EXPECT_EQ(d->txtUpdate->text().toStdString(), "A1");
        EXPECT_TRUE(d->cmdUpdate->isEnabled());
        struct Typed {
            const char* text;
            bool enabled;
        };
        // An empty name is refused, and so is "B1", which another page already has. "b1" passes,
        // so names that differ only in case count as different.
        for (Typed t : {Typed{"", false}, Typed{"B1", false}, Typed{"b1", true}}) {
            d->txtUpdate->setText(t.text);
            d->txtUpdate_KeyUp();
            EXPECT_EQ(d->cmdUpdate->isEnabled(), t.enabled) << "name " << t.text;
        }
        d->cmdUpdate->click();
        EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "b1");

        grid->setCurrentCell(1, 2);
        EXPECT_EQ(d->lblType->text().toStdString(), "Scale:");
        // A grouping comma is accepted and stays in the grid's text, while the model ends up with
        // the plain number 12000.
        for (Typed t : {Typed{"12a", false}, Typed{"12,000", true}}) {
            d->txtUpdate->setText(t.text);
            d->txtUpdate_KeyUp();
            EXPECT_EQ(d->cmdUpdate->isEnabled(), t.enabled) << "scale " << t.text;
        }
        d->cmdUpdate->click();
        EXPECT_EQ(grid->item(1, 2)->text().toStdString(), "12,000");

        grid->setCurrentCell(2, 4);
        EXPECT_EQ(d->lblType->text().toStdString(), "Last Output:");
        d->txtUpdate->setText("13/45/02");
        d->txtUpdate_KeyUp();
        EXPECT_FALSE(d->cmdUpdate->isEnabled());
        // The time is dropped: 10:30 would add 0.4375 to the DATE value, but the model is later
        // expected to hold the bare day.
        d->txtUpdate->setText("01/15/2003 10:30");
        d->txtUpdate_KeyUp();
        EXPECT_TRUE(d->cmdUpdate->isEnabled());
        d->cmdUpdate->click();
        EXPECT_EQ(grid->item(2, 4)->text().toStdString(), "1/15/2003");

        // The position column belongs to no editable value, so entering it clears the page label
        // and the box and disables Update.
        grid->setCurrentCell(2, 0);
        EXPECT_EQ(d->lblTile->text().toStdString(), "Page:");
        EXPECT_EQ(d->txtUpdate->text().toStdString(), "");
        EXPECT_FALSE(d->cmdUpdate->isEnabled());
        d->cmdOK->click();
        // OK unloads the form at once, before the modal call returns.
        EXPECT_FALSE(d->loaded());
        return 0;
    });
    panel().mnuSeries_Click(21);
    EXPECT_EQ(model::PageName(PageAt(0).get()), "b1");
    // Number 5 comes from startNumber, and A1 is the name from when the tree was built.
    EXPECT_EQ(tree().node(3).text(), "5 - A1") << "the tree keeps the old name";
    EXPECT_DOUBLE_EQ(model::PageScale(PageAt(1).get()), 12000);
    EXPECT_DOUBLE_EQ(model::LastOutputted(PageAt(2).get()), makeDate(2003, 1, 15));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_TRUE(ui.unanswered().empty());
}

} // namespace
} // namespace kolt::testing
