// The series dialogs opened from the Series menu: page selection and page properties.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/series/frmPageProperties.h"
#include "Kolt_Front_End/series/frmSelectPages.h"
#include "Kolt_Front_End/series/frmSeriesProperties.h"
#include "host/com/Variant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::makeDate;

// Shared steps of the dialog tests. Open builds a document holding one series and reopens it,
// Select runs the page selection from the menu, and Flags and Images then read the outcome twice,
// from the pages and from the tree. The two must agree, which is why the tests compare both with
// the same expected vector.
class SeriesDialogsTest : public MapBookTest {
protected:
    void Open(const SeriesSetup& setup) {
        StartHost();
        StoreAndReopen({setup});
        // Cleared last, so that the message checks at the end of a test count what the dialogs
        // showed and nothing left by starting or reopening.
        ui.clear();
    }
    ComPtr<IOruMapPage> PageAt(int i) const { return model::Page(firstSeries().get(), i); }
    // The put method takes an address, so the by-value parameter doubles as the variable to point
    // at. Type 2 is the data-driven extent in these tests.
    void SetExtentType(LONG type) {
        model::Query<IOruMapSeriesOptions>(firstSeries().get())->put_ExtentType(&type);
    }
    // One flag per page in series order, so position i of an expected vector belongs to PageAt(i).
    std::vector<bool> Flags() const {
        std::vector<bool> out;
        for (int i = 0; i < model::PageCount(firstSeries().get()); ++i)
            out.push_back(model::EnablePage(PageAt(i).get()));
        return out;
    }
    std::vector<bool> Images() {
        std::vector<bool> out;
        // Tree nodes count from 1 and the first page sits at node 3, hence the inclusive upper
        // bound. This holds while the tree shows a single series; a second one would add its nodes
        // to the result.
        for (int i = 3; i <= tree().count(); ++i)
            out.push_back(tree().node(i).image() == 5);
        // Image 5 stands for an enabled page, so the vector lines up with Flags entry by entry.
        return out;
    }
    // Opens the page selection from the menu and lets f drive it.
    void Select(std::function<void(frmSelectPages&)> f) {
        // The answer has to be registered before the menu click, because the dialog runs modally
        // inside that click. When Select returns the dialog is finished and its effect can be
        // checked.
        ui.answerModal([f](QWidget* w) {
            auto* dialog = dynamic_cast<frmSelectPages*>(w);
            // ASSERT_TRUE would not compile here, since it returns without a value and this lambda
            // returns an int. The if below keeps a failed cast from being dereferenced.
            EXPECT_TRUE(dialog);
            if (dialog)
                f(*dialog);
            return 0;
        });
        panel().mnuSeries_Click(0);
    }
};

SeriesSetup FivePages() {
    SeriesSetup setup;
    setup.pages = {"A1", "B1", "C1", "D1", "E1"};
    return setup;
}

TEST_F(SeriesDialogsTest, PagesAreSelectedByTheirLastOutputDate) {
    Open(FivePages());
    // The dates sit on and next to the limits used below: the day before 1/1/2005 and that day
    // itself, 1/1/2002 and the day after it, and one far older date.
    const DATE dates[] = {makeDate(2004, 12, 31), makeDate(1900, 1, 1), makeDate(2005, 1, 1),
                          makeDate(2002, 1, 2), makeDate(2002, 1, 1)};
    for (int i = 0; i < 5; ++i)
        model::SetLastOutputted(PageAt(i).get(), dates[i]);
    struct Case {
        const char* before;
        const char* after;
        std::vector<bool> enabled;
    };
    // A single limit is strict: before 01/01/05 leaves out the page dated 1/1/2005, and after
    // 01/01/02 leaves out the one dated 1/1/2002. With both boxes filled the limits count as
    // inside, so the third case enables both of those pages and drops just the one from 1900.
    const Case cases[] = {
        {"01/01/05", "", {true, true, false, true, true}},
        {"", "01/01/02", {true, false, true, true, false}},
        {"01/01/05", "01/01/02", {true, false, true, true, true}},
        {"1/1/2005", "", {true, true, false, true, true}},
    };
    // The rounds build on each other without a reset. The third page is switched off by the first
    // case and must come back on in the second, so OK has to write both states.
    for (const Case& c : cases) {
        Select([&](frmSelectPages& d) {
            d.optSelection[2]->click();
            EXPECT_FALSE(d.cmdOK->isEnabled()) << "both boxes empty";
            d.txtBefore->setText(c.before);
            // setText sends no key event, so the handler that checks the box and sets the OK
            // button is called by hand after each change.
            d.txtBefore_KeyUp();
            d.txtAfter->setText(c.after);
            d.txtAfter_KeyUp();
            // One filled box is enough: the first, second and fourth cases leave the other one
            // empty.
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

TEST_F(SeriesDialogsTest, ScalesCompareOnlyInADataDrivenSeries) {
    Open(FivePages());
    Select([](frmSelectPages& d) {
        // Choice 3, the comparison by scale, is locked until the extent type becomes 2 further
        // down. Choice 0 is preselected, and choice 1 switches every page off.
        EXPECT_FALSE(d.optSelection[3]->isEnabled());
        EXPECT_TRUE(d.optSelection[0]->isChecked());
        d.optSelection[1]->click();
        d.cmdOK->click();
    });
    EXPECT_EQ(Flags(), std::vector<bool>(5, false));
    EXPECT_EQ(Images(), std::vector<bool>(5, false));

    SetExtentType(2);
    // Two pages lie exactly on 5000, one just below and one well above, which separates >= from <
    // and = from <>. The last page has scale 0, so the text "0" must count as a value and not as
    // an empty box.
    const double scales[] = {5000, 12000, 4999, 5000, 0};
    for (int i = 0; i < 5; ++i)
        model::SetPageScale(PageAt(i).get(), scales[i]);
    struct Case {
        const char* op;
        const char* value;
        std::vector<bool> enabled;
    };
    // Traced for ">=" and "5000": 5000 yes, 12000 yes, 4999 no, 5000 yes, 0 no. The "<" case types
    // the value with a thousands separator and must read it as the same number.
    const Case cases[] = {{">=", "5000", {true, true, false, true, false}},
                          {"<>", "5000", {false, true, true, false, true}},
                          {"<", "5,000", {false, false, true, false, true}},
                          {"=", "0", {false, false, false, false, true}}};
    for (const Case& c : cases) {
        Select([&](frmSelectPages& d) {
            EXPECT_TRUE(d.optSelection[3]->isEnabled());
            EXPECT_EQ(d.cmbScale->count(), 6);
            d.optSelection[3]->click();
            EXPECT_FALSE(d.cmdOK->isEnabled());
            d.cmbScale->setCurrentText(c.op);
            // One letter empties the whole box, digits included, so "12a" does not turn into 12
            // and OK stays disabled.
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
    EXPECT_EQ(Flags(), cases[3].enabled);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(SeriesDialogsTest, PagePropertiesEditOnePageValueAtATime) {
    SeriesSetup setup;
    // A start number other than 1 tells positions from page numbers: the grid counts rows from 1,
    // while the tree shows the first page as "5 - A1".
    setup.startNumber = 5;
    Open(setup);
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

        // Entering a cell fills the labels and the box from it and enables Update at once, even
        // though the text is still the page's present name. The checks on the text come with the
        // key handler.
        grid->setCurrentCell(0, 1);
        EXPECT_EQ(d->lblTile->text().toStdString(), "Page: A1");
        EXPECT_EQ(d->lblType->text().toStdString(), "Name:");
        EXPECT_EQ(d->txtUpdate->text().toStdString(), "A1");
        EXPECT_TRUE(d->cmdUpdate->isEnabled());
        struct Typed {
            const char* text;
            bool enabled;
        };
        // An empty name and the name of another page are refused. "b1" passes beside the existing
        // "B1", so this check tells upper from lower case.
        for (Typed t : {Typed{"", false}, Typed{"B1", false}, Typed{"b1", true}}) {
            d->txtUpdate->setText(t.text);
            d->txtUpdate_KeyUp();
            EXPECT_EQ(d->cmdUpdate->isEnabled(), t.enabled) << "name " << t.text;
        }
        d->cmdUpdate->click();
        EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "b1");

        grid->setCurrentCell(1, 2);
        EXPECT_EQ(d->lblType->text().toStdString(), "Scale:");
        // Here "12a" is refused, while a thousands separator is accepted. The grid then shows the
        // text as typed, and the page itself holds the number 12000.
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
        // The time of day is accepted in the box but dropped on update: the grid shows 1/15/2003
        // and the page is later compared with that date at midnight.
        d->txtUpdate->setText("01/15/2003 10:30");
        d->txtUpdate_KeyUp();
        EXPECT_TRUE(d->cmdUpdate->isEnabled());
        d->cmdUpdate->click();
        EXPECT_EQ(grid->item(2, 4)->text().toStdString(), "1/15/2003");

        // Column 0 holds the position, which cannot be edited, so going there empties the label
        // and the box and disables Update again.
        grid->setCurrentCell(2, 0);
        EXPECT_EQ(d->lblTile->text().toStdString(), "Page:");
        EXPECT_EQ(d->txtUpdate->text().toStdString(), "");
        EXPECT_FALSE(d->cmdUpdate->isEnabled());
        d->cmdOK->click();
        // OK unloads the form during the click, before the modal call has returned.
        EXPECT_FALSE(d->loaded());
        return 0;
    });
    // Entry 21 opens the page properties. The model is read after the dialog has closed, to show
    // that each Update reached its page and not just the grid.
    panel().mnuSeries_Click(21);
    EXPECT_EQ(model::PageName(PageAt(0).get()), "b1");
    EXPECT_EQ(tree().node(3).text(), "5 - A1") << "the tree keeps the old name";
    EXPECT_DOUBLE_EQ(model::PageScale(PageAt(1).get()), 12000);
    EXPECT_DOUBLE_EQ(model::LastOutputted(PageAt(2).get()), makeDate(2003, 1, 15));
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    EXPECT_TRUE(ui.unanswered().empty());
}

// Opens the series properties from the menu and lets f drive them.
void Properties(MapBookTest&, host::testing::ScriptedUi& ui, frmMapSeries& panel,
                std::function<void(frmSeriesProperties&)> f) {
    // Same pattern as Select: the answer is queued first and f runs inside the menu click, so code
    // after a call to Properties sees what the dialog wrote.
    ui.answerModal([f](QWidget* w) {
        auto* dialog = dynamic_cast<frmSeriesProperties*>(w);
        EXPECT_TRUE(dialog);
        if (dialog)
            f(*dialog);
        return 0;
    });
    panel.mnuSeries_Click(20);
}

TEST_F(SeriesDialogsTest, SeriesPropertiesMirrorTheSourcesAndLoadTheOptions) {
    SeriesSetup setup;
    // Clip mode 2 is clipping with hatch, which is why both check boxes 1 and 3 must be on when
    // the dialog loads.
    setup.clipData = 2;
    setup.startNumber = 7;
    Open(setup);
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Map Series Properties");
        EXPECT_EQ(d.tabProperties->count(), 3);
        EXPECT_EQ(d.cmbDetailFrame->currentText().toStdString(), "Detail");
        EXPECT_EQ(d.cmbIndexLayer->currentText().toStdString(), "Tiles");
        EXPECT_EQ(d.cmbIndexField->currentText().toStdString(), "PageName");
        // The tile source, the suppression and the numbering of an existing series are shown but
        // locked.
        for (QWidget* w :
             std::initializer_list<QWidget*>{d.cmbDetailFrame, d.cmbIndexField, d.optTiles[0],
                                             d.chkSuppress, d.lstSuppressTiles, d.txtNumbering})
            EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(d.txtNumbering->text().toStdString(), "7");
        // Numeric fields only: the object id and the page names are left out.
        EXPECT_EQ(d.cmbRotateField->count(), 1);
        EXPECT_EQ(d.cmbDataDriven->itemText(0).toStdString(), "PageNumber");
        EXPECT_TRUE(d.chkOptions[1]->isChecked());
        EXPECT_TRUE(d.chkOptions[3]->isChecked());
        EXPECT_TRUE(d.chkOptions[3]->isEnabled());
        // Hatch depends on clipping: switching off box 1 also unchecks and locks box 3.
        d.chkOptions[1]->click();
        EXPECT_FALSE(d.chkOptions[3]->isChecked());
        EXPECT_FALSE(d.chkOptions[3]->isEnabled());
        EXPECT_TRUE(d.optExtent[0]->isChecked());
        EXPECT_EQ(d.txtMargin->text().toStdString(), "0");
        d.cmdCancel->click();
    });
    EXPECT_EQ(model::ClipMode(firstSeries().get()), 2) << "Cancel writes nothing";
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(SeriesDialogsTest, SeriesPropertiesOkWritesTheOptionsAndUndoesWhatIsSwitchedOff) {
    SeriesSetup setup;
    setup.clipData = 2;
    setup.rotateFrame = true;
    setup.labelNeighbors = true;
    Open(setup);
    auto series = firstSeries();
    // Viewing the page puts the mask and the neighbour labels into the layout. The assertions
    // below make sure they exist, as their removal would otherwise prove nothing.
    ViewPage(host->application(), series.get(), 1); // mask, labels, a turned frame
    auto frame = detail();
    auto masks = [&] { return frame.as<IHostGraphicsContainer>()->elements().size(); };
    ASSERT_EQ(masks(), 1u);
    ASSERT_FALSE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
    // Clip geometry and a rotation of 30 are set by hand to give OK something definite to keep or
    // undo: the geometry must survive the move to clip mode 1, and the rotation must return to 0.
    frame->setClipGeometry(host::testing::DocumentBuilder::rectangle(0, 0, 50, 50));
    frame.as<IHostActiveView>()->screenDisplay()->displayTransform()->setRotation(30);
    auto view = frame.as<IHostActiveView>();
    int refreshes = view->refreshCount();

    // Clip without hatch after a mask, rotation and labels off, a margin in map units.
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        // Box 3 is hatch, box 0 rotation and box 2 the neighbour labels. All three were on, so
        // each click switches one off; clipping in box 1 stays, which turns mode 2 into mode 1.
        d.chkOptions[3]->click();
        d.chkOptions[0]->click();
        d.chkOptions[2]->click();
        EXPECT_FALSE(d.cmdLabelProps->isEnabled());
        d.txtMargin->clear();
        d.cmbMargin->setCurrentIndex(1);
        d.cmdOK->click();
    });
    EXPECT_EQ(model::ClipMode(series.get()), 1);
    EXPECT_EQ(masks(), 0u);
    EXPECT_TRUE(frame->clipGeometry()) << "clip to the tile keeps the clip geometry";
    EXPECT_FALSE(model::RotateFrame(series.get()));
    EXPECT_DOUBLE_EQ(rotationOf(frame), 0);
    EXPECT_GT(view->refreshCount(), refreshes);
    EXPECT_DOUBLE_EQ(model::PageRotation(model::Page(series.get(), 0).get()), 0);
    EXPECT_FALSE(model::LabelNeighbors(series.get()));
    EXPECT_TRUE(layoutElementsNamed("RAZIDOZURE TEXT").empty());
    EXPECT_FALSE(g_bLabelsApplied);
    auto opts = model::Query<IOruMapSeriesOptions>(series.get());
    double margin = -1;
    opts->get_Margin(&margin);
    // The emptied margin box is stored as 0, and the margin type as the text of the chosen list
    // index.
    EXPECT_DOUBLE_EQ(margin, 0);
    host::com::Bstr type;
    opts->get_MarginType(type.put());
    EXPECT_EQ(type.str(), "1");

    // Hatch on clears the clip geometry; rotation on reads every page's angle from the field;
    // data driven reads the scales.
    refreshes = view->refreshCount();
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        d.chkOptions[3]->click();
        d.chkOptions[0]->click();
        d.optExtent[2]->click();
        d.cmdOK->click();
    });
    EXPECT_EQ(view->refreshCount(), refreshes) << "at 0 degrees nothing is redrawn";
    EXPECT_EQ(model::ClipMode(series.get()), 2);
    EXPECT_FALSE(frame->clipGeometry());
    EXPECT_EQ(model::ExtentType(series.get()), 2);
    for (int i = 0; i < 3; ++i) {
        auto page = model::Page(series.get(), i);
        // Rotation and scale both come from PageNumber, the one numeric field on offer, whose
        // values are 1, 2 and 3 for these pages.
        EXPECT_DOUBLE_EQ(model::PageRotation(page.get()), i + 1);
        EXPECT_DOUBLE_EQ(model::PageScale(page.get()), i + 1);
    }

    // The same data-driven field again reads no scale; an empty fixed scale fails at OK with
    // the earlier steps written and the dialog open.
    model::SetPageScale(model::Page(series.get(), 0).get(), 999);
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        d.cmdOK->click();
        EXPECT_FALSE(d.loaded());
    });
    // 999 serves as a marker: reading the field again would have put 1 back.
    EXPECT_DOUBLE_EQ(model::PageScale(model::Page(series.get(), 0).get()), 999);
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        d.chkOptions[1]->click(); // clipping off
        d.optExtent[1]->click();
        EXPECT_FALSE(d.cmdOK->isEnabled());
        d.txtFixed->setText("1x");
        d.txtFixed_KeyUp();
        EXPECT_EQ(d.txtFixed->text().toStdString(), "");
        // click() does nothing on a disabled button, so OK is enabled by hand to reach the failure
        // behind the check.
        d.cmdOK->setEnabled(true);
        d.cmdOK->click();
        EXPECT_TRUE(d.loaded());
        // The failed OK leaves the dialog open, so it has to be closed here for the modal call to
        // end.
        d.cmdCancel->click();
    });
    // Shows the order of the writes: clipping off was stored before the empty scale failed, and
    // the extent type, which comes later, kept its old value 2.
    EXPECT_EQ(model::ClipMode(series.get()), 0);
    EXPECT_EQ(model::ExtentType(series.get()), 2);
    ASSERT_EQ(ui.messages().size(), 1u);
    // rfind with position 0 can match just at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(ui.messages()[0].rfind("cmdOK_Click - 6 - ", 0), 0u) << ui.messages()[0];
}

TEST_F(SeriesDialogsTest, PageValuesSkipNullRowsAndRefuseTwoTilesOfOneName) {
    SeriesSetup setup;
    setup.rotation = 45;
    Open(setup);
    auto series = firstSeries();
    auto tiles = detail()->layer(0).as<IFeatureLayer>()->featureClass().as<IHostTable>();
    // Changes the tile table behind the map directly. Field 0 means the tile's name and any other
    // number its PageNumber; every row with the given name is changed.
    auto edit = [&](const char* tile, int field, const host::com::Variant& value) {
        auto cursor = tiles->search(nullptr, false);
        while (auto row = cursor->nextRow())
            if (row->value(row->fields()->findField("PageName")).toText() == tile) {
                row->setValue(row->fields()->findField(field == 0 ? "PageName" : "PageNumber"),
                              value);
                row->store();
            }
    };
    edit("B1", 1, host::com::Variant::null());
    auto rotate = [](frmSeriesProperties& d) {
        d.chkOptions[0]->click();
        d.cmdOK->click();
    };
    Properties(*this, ui, panel(), rotate);
    std::vector<double> rotations;
    for (int i = 0; i < 3; ++i)
        rotations.push_back(model::PageRotation(model::Page(series.get(), i).get()));
    // A1 and C1 take 1 and 3 from the field, while B1 keeps the 45 it was given in the setup.
    EXPECT_EQ(rotations, (std::vector<double>{1, 45, 3})) << "a Null value leaves the page";
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();

    // Two tiles whose names differ in case only: no page changes, OK goes on.
    edit("C1", 0, host::com::Variant("a1"));
    // 7 matches no value in the field, so a page that was written despite the duplicate would show
    // it.
    for (int i = 0; i < 3; ++i)
        model::SetPageRotation(model::Page(series.get(), i).get(), 7);
    // Rotation is still on from the round before, so a plain OK reads the values again and meets
    // the two tiles of one name.
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) { d.cmdOK->click(); });
    EXPECT_DOUBLE_EQ(model::PageRotation(model::Page(series.get(), 0).get()), 7);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("UpdatePageValues - 4 - ", 0), 0u) << ui.messages()[0];
    EXPECT_TRUE(model::RotateFrame(series.get()));
}

TEST_F(SeriesDialogsTest, SelectTileOffClearsTheSelectionOnlyWhenItWasOn) {
    Open(SeriesSetup{});
    auto series = firstSeries();
    VARIANT_BOOL on = VARIANT_TRUE;
    model::Query<IOruMapSeriesOptions3>(series.get())->put_SelectTile(&on);
    ViewPage(host->application(), series.get(), 0);
    auto tiles = detail()->layer(0).as<IHostFeatureSelection>();
    ASSERT_EQ(tiles->selectedIds().size(), 1u);
    auto view = detail().as<IHostActiveView>();
    // Emptied after the page view, so that the partial refresh found below comes from the dialog.
    view->clearRefreshLog();
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) {
        EXPECT_TRUE(d.chkOptions[4]->isChecked());
        d.chkOptions[4]->click();
        d.cmdOK->click();
    });
    EXPECT_TRUE(tiles->selectedIds().empty());
    // Asserted, not expected, because back() on an empty list is undefined.
    ASSERT_FALSE(view->partialRefreshes().empty());
    EXPECT_EQ(view->partialRefreshes().back().phase, 4);
    // Off already when opened: a selection made since stays.
    ViewPage(host->application(), series.get(), 0);
    model::Query<IOruMapSeriesOptions3>(series.get())->get_SelectTile(&on);
    EXPECT_EQ(on, VARIANT_FALSE);
    // With the option off a tile is selected by hand, and OK must leave it alone.
    tiles->selectFeatures(nullptr, 0, true);
    Properties(*this, ui, panel(), [](frmSeriesProperties& d) { d.cmdOK->click(); });
    EXPECT_EQ(tiles->selectedIds().size(), 1u);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

} // namespace
} // namespace kolt::testing
