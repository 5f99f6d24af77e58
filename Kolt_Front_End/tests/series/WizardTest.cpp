// The series wizard and the series creation, driven through the scripted answerer on a small
// document: a 3x3 grid of 100 m tiles with awkward names, Null values and repeated texts, a
// street layer missing from one tile, a group layer and a second frame without polygons.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Back_End/PageLookups.h"
#include "Kolt_Front_End/extension/CreateMapBook.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/series/frmMapSeriesWiz.h"
#include "Kolt_Front_End/series/frmSeriesProperties.h"
#include "Kolt_Front_End/series/tmpPageClass.h"
#include "host/com/Variant.h"
#include "host/framework/MousePointer.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/codes.h"
#include "host/geometry/Geometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <map>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::Variant;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;

// The tiles by rows from the bottom, three to a row.
const char* const TileNames[] = {"10", "9", "A1", "b", "O'Hara", "Åre", "C/3", "d e", "Z"};
// Text order ignoring case, digits as characters.
const std::vector<std::string> SortedNames = {"10",  "9",   "A1",     "Åre", "b",
                                              "C/3", "d e", "O'Hara", "Z"};
// These four are indexes into TileNames, not page positions: O'Hara is tile 4 but the eighth name
// in SortedNames. Each Null sits in its own tile, so the fallback for one field is checked while
// the other fields of that tile hold real values.
constexpr int NullRotationTile = 4; // O'Hara
constexpr int NullScaleTile = 5;    // Åre
constexpr int NullFromTile = 6;     // C/3
// The street loop skips this tile, so suppression by streets must drop exactly the page named b.
constexpr int StreetlessTile = 3;   // b

// Both overloads return the texts in widget order, so a comparison checks the order as well as the
// content.
std::vector<std::string> Entries(const QComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemText(i).toStdString());
    return out;
}

std::vector<std::string> Entries(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->text().toStdString());
    return out;
}

// A failed ASSERT leaves this helper only. The calling test goes on with the combo's old choice,
// and the missing text is in the failure output.
void Pick(QComboBox* combo, const std::string& text) {
    int at = combo->findText(QString::fromStdString(text));
    ASSERT_GE(at, 0) << text;
    combo->setCurrentIndex(at);
}

// The check mark is what counts here; selecting the row would not set it.
void Tick(QListWidget* list, const std::string& text) {
    auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    found.front()->setCheckState(Qt::Checked);
}

// The helpers share one pattern: a test starts the host, then Wizard or Create opens the dialog
// and runs the test's callback while it is modal, and the results are read from the series, the
// tree and the recorded messages afterwards.
class WizardTest : public MapBookTest {
protected:
    // Tile i lies in column i % 3 and row i / 3, so tile 5 spans x 200 to 300 and y 100 to 200.
    // Many expected values in the tests are computed from this index, so the layout and the field
    // values below must change together with them.
    std::string WriteDocument() override {
        host::testing::DocumentBuilder builder(folder.path());
        // This is UTM zone 33 north, whose unit is the metre.
        builder.setSpatialReference(geo::spatialReferenceFromEpsg(32633));
        auto frame = builder.mainFrame("Detail");
        builder.frameElement(frame)->setGeometry(geo::newEnvelope(1, 3, 7.5, 9.5));

        std::vector<std::vector<std::pair<double, double>>> streets;
        for (int i = 0; i < 9; ++i)
            if (i != StreetlessTile) {
                double cx = 100.0 * (i % 3) + 50, cy = 100.0 * (i / 3) + 50;
                // Each street is 40 long and centred in its tile, which leaves 30 on either side.
                // It touches no edge and therefore belongs to one tile alone.
                streets.push_back({{cx - 20, cy}, {cx + 20, cy}});
            }
        builder.addLines(frame, "data", "Streets", streets);

        // A group holding a polygon layer.
        auto parcels = builder.addLayer(frame, "data", "Parcels", gdb::GeometryTypePolygon,
                                        {{"PID", gdb::FieldTypeString, 10}},
                                        {{builder.rectangle(10, 10, 40, 40), {Variant("P1")}},
                                         {builder.rectangle(10, 110, 40, 140), {Variant("P2")}}});
        // The builder has put the layer straight into the frame, so it is taken out before the
        // group receives it. The local pointer keeps the layer alive in between. Its two parcels
        // lie in tile 0 and in tile 3, the one without a street.
        frame->deleteLayer(parcels.as<IHostLayer>());
        auto group = host::carto::HostGroupLayer::create();
        group->setName("Group");
        group.as<IHostGroupLayer>()->add(parcels.as<IHostLayer>());
        frame->addLayer(group);

        std::vector<host::testing::FeatureSpec> tiles;
        for (int i = 0; i < 9; ++i) {
            double x = 100.0 * (i % 3), y = 100.0 * (i / 3);
            // Gives Null for the one tile named by nullAt and the value for the others.
            auto orNull = [&](int nullAt, double v) {
                return i == nullAt ? Variant::null() : Variant(v);
            };
            // The values stand in the order of the field list passed to addLayer below, and a
            // field added there needs its value here. The eighth value is "a" for tile 0 and "A"
            // for tile 1, which makes CASED a field whose values differ by case alone.
            tiles.push_back(
                {builder.rectangle(x, y, x + 100, y + 100),
                 {Variant(TileNames[i]), Variant(std::int32_t(i + 1)),
                  orNull(NullRotationTile, 10.0 * i), orNull(NullScaleTile, 1000.0 * (i + 1)),
                  orNull(NullFromTile, 100.0 * i), Variant(100.0 * i + 50),
                  Variant("S" + std::to_string(i + 1)),
                  Variant(i == 1   ? std::string("A")
                          : i == 0 ? std::string("a")
                                   : "x" + std::to_string(i)),
                  Variant(10000.0 + i), Variant(std::int16_t(i)), Variant::date(40000 + i)}});
        }
        builder.addLayer(frame, "grid", "Grid", gdb::GeometryTypePolygon,
                         {{"NAME", gdb::FieldTypeString, 20},
                          {"ID", gdb::FieldTypeInteger},
                          {"ROT", gdb::FieldTypeDouble},
                          {"SCALE", gdb::FieldTypeDouble},
                          {"FROM_STAT", gdb::FieldTypeDouble},
                          {"TO_STAT", gdb::FieldTypeDouble},
                          {"Sheet Name", gdb::FieldTypeString, 10},
                          {"CASED", gdb::FieldTypeString, 10},
                          {"Shape_Area", gdb::FieldTypeDouble},
                          {"SHORTID", gdb::FieldTypeSmallInteger},
                          {"SURVEYED", gdb::FieldTypeDate}},
                         tiles);
        frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, 300, 300));

        // The frame gets a line layer, so it is not empty, yet it offers nothing that could serve
        // as an index layer.
        auto overview = builder.addFrame("Overview", {8, 3, 10.5, 5.5});
        builder.addLines(overview, "data", "Roads", {{{0, 0}, {300, 300}}});

        auto doc = builder.document();
        doc->setActiveView(doc->pageLayout().as<IHostActiveView>());
        std::string path = folder.file("wizard.kvd");
        // Saving comes last because the caller receives just the path; whatever is added to the
        // document after this is not in the file.
        doc.as<IHostDocumentFile>()->saveAs(path);
        return path;
    }

    // Opens the wizard as the toolbar does and hands it to drive while it is modal.
    void Wizard(const std::function<void(frmMapSeriesWiz&)>& drive) {
        // The answer has to be queued before the wizard opens. Capturing drive by reference is
        // sound because the callback runs inside ShowMapSeriesWizard, while this function is still
        // active.
        ui.answerModal([&](QWidget* dialog) {
            auto* wizard = dynamic_cast<frmMapSeriesWiz*>(dialog);
            EXPECT_TRUE(wizard);
            if (wizard)
                drive(*wizard);
            return -1;
        });
        ShowMapSeriesWizard(host->application());
        // The default instance must be gone once the dialog has closed. Tests that open the wizard
        // several times count on starting each time without the choices of the run before.
        EXPECT_FALSE(frmMapSeriesWiz::HasDefault());
    }

    // Next, Next, then whatever choices, then Finish.
    void Create(const std::function<void(frmMapSeriesWiz&)>& choose = {}) {
        // The callback runs on page three, and the click after it is Finish. Controls of the
        // earlier pages can be set from there too, but a callback that steps back has to return to
        // page three itself, or the last click just turns a page.
        Wizard([&](frmMapSeriesWiz& w) {
            w.cmdNext_Click();
            w.cmdNext_Click();
            if (choose)
                choose(w);
            w.cmdNext_Click();
        });
    }

    // Without a series the loop does not run, so the result is empty, just as for a series without
    // pages. Tests that must tell the two apart check firstSeries as well.
    std::vector<std::string> PageNames() const {
        std::vector<std::string> names;
        auto series = firstSeries();
        for (int i = 0; series && i < model::PageCount(series.get()); ++i)
            names.push_back(model::PageName(model::Page(series.get(), i).get()));
        return names;
    }

    ComPtr<IFeatureLayer> grid() const { return FindLayer("Grid", detail()); }
};

TEST_F(WizardTest, LoadingOffersFramesPolygonLayersAndOnlyFieldsWithDistinctValues) {
    StartHost();
    // A layer whose data is missing is passed over.
    auto bare = host::carto::HostFeatureLayer::create();
    bare.as<IHostLayer>()->setName("Bare");
    // It is added before the wizard opens, because the lists are filled while the dialog loads.
    detail()->addLayer(bare.as<IHostLayer>());
    Wizard([&](frmMapSeriesWiz& w) {
        EXPECT_EQ(w.windowTitle().toStdString(), "Map Sheet Wizard");
        EXPECT_EQ(w.CurrentPage(), 1);
        ASSERT_EQ(w.PageShowing(), w.fraPage1);
        EXPECT_EQ(w.fraPage1->geometry(), QRect(2, 2, 455, 233));
        EXPECT_TRUE(w.fraPage2->isHidden());
        EXPECT_EQ(Entries(w.cmbDetailFrame), (std::vector<std::string>{"Detail", "Overview"}));
        // Parcels is found although it lies inside a group, and the group itself is not listed.
        EXPECT_EQ(Entries(w.cmbIndexLayer), (std::vector<std::string>{"Grid", "Parcels"}));
        EXPECT_EQ(Entries(w.lstSuppressTiles),
                  (std::vector<std::string>{"Grid", "Parcels", "Streets"}));
        // Nulls, repeats ignoring case, SHAPE_AREA, short integers and dates are not offered,
        // and none of them says so.
        EXPECT_EQ(Entries(w.cmbIndexField),
                  (std::vector<std::string>{"NAME", "ID", "TO_STAT", "Sheet Name"}));
        // Nulls and repeats do not matter for these fields: ROT, SCALE and FROM_STAT each hold one
        // Null and are offered here, though they are missing from the index fields above.
        EXPECT_EQ(Entries(w.cmbDataDriven),
                  (std::vector<std::string>{"ID", "ROT", "SCALE", "FROM_STAT", "TO_STAT"}));
        EXPECT_EQ(Entries(w.cmbRotateField), Entries(w.cmbDataDriven));
        EXPECT_EQ(w.cmbIndexField->currentText(), "NAME");
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
        EXPECT_TRUE(w.cmdNext->isEnabled());
        EXPECT_FALSE(w.cmdBack->isEnabled());
        EXPECT_EQ(w.txtNumbering->text(), "1");
        EXPECT_EQ(w.txtMargin->text(), "0");
        EXPECT_EQ(w.cmbMargin->currentText(), "percent");
        EXPECT_TRUE(w.optTiles[0]->isChecked());
        EXPECT_TRUE(w.optExtent[0]->isChecked());
        EXPECT_FALSE(w.txtFixed->isEnabled());
        EXPECT_FALSE(w.lstSuppressTiles->isEnabled());
        EXPECT_FALSE(w.chkOptions[3]->isEnabled());
        // The label symbol starts out with the text size and font of the document, so labels fit
        // it even if the symbol editor is never opened.
        EXPECT_EQ(w.LabelSymbol()->size(), document()->defaultTextSize());
        EXPECT_EQ(w.LabelSymbol()->font()->name(), document()->defaultTextFont()->name());
        // Any busy pointer set during the load must have been released by the time the user can
        // act.
        EXPECT_EQ(host::framework::activeMousePointers(), 0);

        // A frame without polygon layers; then a layer without numeric fields.
        ui.clear();
        // Entry 1 is the Overview frame. Choosing it empties the index layer list and blocks Next
        // until a usable frame is chosen again.
        w.ChooseDetailFrame(1);
        EXPECT_EQ(ui.messages(), (std::vector<std::string>{
                                     "You need at least one polygon layer in the detail frame "
                                     "to serve as the index layer!!!"}));
        EXPECT_FALSE(w.cmdNext->isEnabled());
        EXPECT_EQ(w.cmbIndexLayer->count(), 0);
        ui.clear();
        w.ChooseDetailFrame(0);
        // The box is ticked while Grid still offers number fields, so the change to Parcels meets
        // a ticked box.
        w.chkOptions[0]->setChecked(true);
        // Entry 1 is Parcels, whose single field is text. Without a number field neither a data
        // driven extent nor a rotation is possible, so both options are disabled.
        w.ChooseIndexLayer(1);
        EXPECT_EQ(Entries(w.cmbIndexField), (std::vector<std::string>{"PID"}));
        EXPECT_FALSE(w.optExtent[2]->isEnabled());
        EXPECT_FALSE(w.chkOptions[0]->isEnabled());
        EXPECT_TRUE(w.chkOptions[0]->isChecked()); // stays ticked while disabled
        w.cmdCancel_Click();
        EXPECT_TRUE(w.isHidden());
    });
    EXPECT_EQ(model::ContentCount(book().get()), 0);
    // The remaining node is the root; cancelling must add nothing to the tree.
    EXPECT_EQ(tree().count(), 1);
}

TEST_F(WizardTest, PagesMoveAndTheOptionsEnableTheirControls) {
    StartHost();
    Wizard([&](frmMapSeriesWiz& w) {
        // The option is ticked while page one still shows, and entering page two disables it
        // because nothing is selected. The tick itself survives, which is how a series can end up
        // asking for selected tiles when there are none.
        w.optTiles[1]->setChecked(true);
        w.cmdNext_Click();
        EXPECT_EQ(w.PageShowing(), w.fraPage2);
        EXPECT_TRUE(w.fraPage1->isHidden());
        EXPECT_FALSE(w.optTiles[1]->isEnabled()); // nothing selected
        EXPECT_TRUE(w.optTiles[1]->isChecked());
        EXPECT_TRUE(w.cmdBack->isEnabled());

        w.chkSuppress->setChecked(true);
        EXPECT_TRUE(w.lstSuppressTiles->isEnabled());
        w.txtNumbering->setText("x");
        // The numbering box falls back to 1 both for text that is no number and for an empty box,
        // so it never stays without a usable start number after typing.
        w.txtNumbering_KeyUp();
        EXPECT_EQ(w.txtNumbering->text(), "1");
        w.txtNumbering->clear();
        w.txtNumbering_KeyUp();
        EXPECT_EQ(w.txtNumbering->text(), "1");

        // Typed keys reach the rule; text set from code does not.
        w.txtNumbering->setText("7x");
        EXPECT_EQ(w.txtNumbering->text(), "7x");
        // A key release inserts no character, so the box still holds "7x" when the handler reads
        // it. The event can live on the stack because sendEvent delivers it before returning.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(w.txtNumbering, &release);
        EXPECT_EQ(w.txtNumbering->text(), "1");

        // Page two is left and entered again so that its entry sees the selection made in between.
        w.cmdBack_Click();
        EXPECT_EQ(w.PageShowing(), w.fraPage1);
        EXPECT_FALSE(w.cmdBack->isEnabled());
        auto filter = gdb::createQueryFilter();
        filter->setWhereClause("ID = 1");
        // The filter matches tile 0 alone, and one selected tile is enough to enable the option.
        grid().as<IHostFeatureSelection>()->selectFeatures(filter, 0, false);
        w.cmdNext_Click();
        EXPECT_TRUE(w.optTiles[1]->isEnabled());

        w.cmdNext_Click();
        EXPECT_EQ(w.CurrentPage(), 3);
        EXPECT_EQ(w.cmdNext->text(), "Finish");
        EXPECT_TRUE(w.cmdNext->isEnabled());

        // One row gives the option to tick and the enabled state expected for the margin boxes,
        // the fixed scale box, the data driven list and Finish.
        struct Rule {
            int option;
            bool margin, fixed, dataDriven, next;
        };
        // Option 0 comes last because it is ticked from the start; ticking it first would change
        // nothing and so test nothing. Option 1 blocks Finish because the scale box is still
        // empty.
        for (Rule r : {Rule{1, false, true, false, false}, Rule{2, false, false, true, true},
                       Rule{0, true, false, false, true}}) {
            w.optExtent[std::size_t(r.option)]->setChecked(true);
            EXPECT_EQ(w.txtMargin->isEnabled(), r.margin) << r.option;
            EXPECT_EQ(w.cmbMargin->isEnabled(), r.margin) << r.option;
            EXPECT_EQ(w.txtFixed->isEnabled(), r.fixed) << r.option;
            EXPECT_EQ(w.cmbDataDriven->isEnabled(), r.dataDriven) << r.option;
            EXPECT_EQ(w.cmdNext->isEnabled(), r.next) << r.option;
        }
        // A typed letter empties the box; typing never disables Finish.
        w.optExtent[1]->setChecked(true);
        w.txtFixed->setText("12a");
        w.txtFixed_KeyUp();
        EXPECT_EQ(w.txtFixed->text(), "");
        EXPECT_FALSE(w.cmdNext->isEnabled());
        // A comma is accepted as a digit grouping mark, and a usable number enables Finish.
        w.txtFixed->setText("1,500.5");
        w.txtFixed_KeyUp();
        EXPECT_TRUE(w.cmdNext->isEnabled());
        // An emptied box leaves Finish enabled. The failure tests below use this to reach Finish
        // without a scale.
        w.txtFixed->setText("");
        w.txtFixed_KeyUp();
        EXPECT_TRUE(w.cmdNext->isEnabled());

        // Option 3 depends on option 1. Clearing option 1 disables option 3 and also removes its
        // tick, and ticking option 1 again does not bring the tick back.
        w.chkOptions[1]->setChecked(true);
        EXPECT_TRUE(w.chkOptions[3]->isEnabled());
        w.chkOptions[3]->setChecked(true);
        w.chkOptions[1]->setChecked(false);
        EXPECT_FALSE(w.chkOptions[3]->isEnabled());
        EXPECT_FALSE(w.chkOptions[3]->isChecked());
        w.chkOptions[1]->setChecked(true);
        EXPECT_FALSE(w.chkOptions[3]->isChecked());
        w.chkOptions[0]->setChecked(true);
        EXPECT_TRUE(w.cmbRotateField->isEnabled());
        w.chkOptions[2]->setChecked(true);
        EXPECT_TRUE(w.cmdLabelProps->isEnabled());

        w.optExtent[1]->setChecked(true);
        // Going back must restore the button's caption along with the page, since the same button
        // serves as Next and as Finish.
        w.cmdBack_Click();
        EXPECT_EQ(w.cmdNext->text(), "Next >");
        EXPECT_TRUE(w.cmdNext->isEnabled());
        EXPECT_EQ(w.PageShowing(), w.fraPage2);
        w.cmdCancel_Click();
    });
    EXPECT_EQ(model::ContentCount(book().get()), 0);
}

// An empty choice of tiles is not an error: the series is created, with its own node below the
// root and no page nodes.
TEST_F(WizardTest, TheSelectedTilesChosenWithoutASelectionGiveASeriesWithoutPages) {
    StartHost();
    Create([](frmMapSeriesWiz& w) {
        w.cmdBack_Click();
        // setChecked works on a disabled button, so the choice can be made here although a click
        // would have no effect.
        w.optTiles[1]->setChecked(true);
        EXPECT_FALSE(w.optTiles[1]->isEnabled());
        w.cmdNext_Click();
    });
    ASSERT_TRUE(firstSeries());
    EXPECT_EQ(model::PageCount(firstSeries().get()), 0);
    EXPECT_EQ(tree().count(), 2);
}

// Each case makes its choices in the wizard and reads them back through the interfaces of the
// finished series. The first case makes none and so pins down the defaults.
TEST_F(WizardTest, EveryChoiceIsWrittenIntoTheSeries) {
    struct Case {
        const char* what;
        std::function<void(frmMapSeriesWiz&)> choose;
        std::function<void(IOruMapSeries*)> check;
    };
    // These two ask the same series object for its other interfaces, so the checks read one shared
    // state and not copies of it.
    auto props = [](IOruMapSeries* s) { return model::Query<IOruMapSeriesProps>(s); };
    auto options = [](IOruMapSeries* s) { return model::Query<IOruMapSeriesOptions>(s); };
    using P = IOruMapSeriesProps;
    using O = IOruMapSeriesOptions;
    const Case cases[] = {
        {"defaults",
         {},
         [&](IOruMapSeries* s) {
             EXPECT_EQ(ReadText(props(s).get(), &P::get_DataFrameName), "Detail");
             EXPECT_EQ(ReadText(props(s).get(), &P::get_IndexLayerName), "Grid");
             EXPECT_EQ(ReadText(props(s).get(), &P::get_IndexFieldName), "NAME");
             EXPECT_EQ(ReadValue(props(s).get(), &P::get_TileSelectionMethod), 0);
             EXPECT_EQ(ReadValue(props(s).get(), &P::get_StartNumber), 1);
             EXPECT_FALSE(ReadFlag(props(s).get(), &P::get_SuppressLayers));
             EXPECT_EQ(ReadValue(props(s).get(), &P::get_SuppressLayerCount), 0);
             // The clip mode combines two boxes: 0 with neither ticked, 1 for clipping alone and 2
             // when the cross-hatch is ticked as well, as the cases below show.
             EXPECT_EQ(model::ClipMode(s), 0);
             EXPECT_FALSE(model::RotateFrame(s));
             EXPECT_FALSE(model::LabelNeighbors(s));
             EXPECT_FALSE(ReadFlag(model::Query<IOruMapSeriesOptions3>(s).get(),
                                   &IOruMapSeriesOptions3::get_SelectTile));
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_ExtentType), 0);
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_Margin), 0.0);
             // The margin type reads back as text: "0" stands for percent here, and "1" for
             // mapunits in the next case.
             EXPECT_EQ(ReadText(options(s).get(), &O::get_MarginType), "0");
             // A label symbol is stored even though neighbour labels are switched off.
             ComPtr<IHostSymbol> label;
             options(s)->get_LabelSymbol(label.put());
             EXPECT_TRUE(label.as<IHostTextSymbol>());
             EXPECT_TRUE(model::EnableSeries(s));
         }},
        {"margin in map units, clip with cross-hatch, labels, tile selection",
         [](frmMapSeriesWiz& w) {
             // No key rule runs for text set this way, so the value is first converted when Finish
             // reads the box.
             w.txtMargin->setText("12.5");
             Pick(w.cmbMargin, "mapunits");
             w.chkOptions[1]->setChecked(true);
             w.chkOptions[3]->setChecked(true);
             w.chkOptions[2]->setChecked(true);
             w.chkOptions[4]->setChecked(true);
         },
         [&](IOruMapSeries* s) {
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_Margin), 12.5);
             EXPECT_EQ(ReadText(options(s).get(), &O::get_MarginType), "1");
             EXPECT_EQ(model::ClipMode(s), 2);
             EXPECT_TRUE(model::LabelNeighbors(s));
             EXPECT_TRUE(ReadFlag(model::Query<IOruMapSeriesOptions3>(s).get(),
                                  &IOruMapSeriesOptions3::get_SelectTile));
         }},
        {"fixed scale, rotation, clip only, start 2.5",
         [](frmMapSeriesWiz& w) {
             w.optExtent[1]->setChecked(true);
             w.txtFixed->setText("25,000");
             w.chkOptions[0]->setChecked(true);
             Pick(w.cmbRotateField, "ROT");
             w.chkOptions[1]->setChecked(true);
             w.txtNumbering->setText("2.5");
         },
         [&](IOruMapSeries* s) {
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_ExtentType), 1);
             // The grouping comma in "25,000" is dropped on conversion and does not cut the number
             // off at 25.
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_FixedScale), 25000.0);
             EXPECT_TRUE(model::RotateFrame(s));
             EXPECT_EQ(ReadText(options(s).get(), &O::get_RotationField), "ROT");
             EXPECT_EQ(model::ClipMode(s), 1);
             // Halves round to the even number: 2.5 gives 2 here, and 3.5 gives 4 in the case
             // below. The first page then carries that start number.
             EXPECT_EQ(model::StartNumber(s), 2);
             EXPECT_EQ(model::PageNumber(model::Page(s, 0).get()), 2);
         }},
        {"data driven, suppression by two layers",
         [](frmMapSeriesWiz& w) {
             w.optExtent[2]->setChecked(true);
             Pick(w.cmbDataDriven, "SCALE");
             w.chkSuppress->setChecked(true);
             // The layers are ticked in the reverse of their list order, so the check can tell
             // that the stored order follows the list and not the clicks.
             Tick(w.lstSuppressTiles, "Streets");
             Tick(w.lstSuppressTiles, "Parcels");
             w.txtNumbering->setText("3.5");
         },
         [&](IOruMapSeries* s) {
             EXPECT_EQ(ReadValue(options(s).get(), &O::get_ExtentType), 2);
             EXPECT_EQ(ReadText(options(s).get(), &O::get_DataDrivenField), "SCALE");
             EXPECT_TRUE(ReadFlag(props(s).get(), &P::get_SuppressLayers));
             ASSERT_EQ(ReadValue(props(s).get(), &P::get_SuppressLayerCount), 2);
             // The getter takes the index by address, so it needs a variable.
             LONG at = 0;
             host::com::Bstr name;
             props(s)->get_SuppressLayer(&at, name.put());
             EXPECT_EQ(name.str(), "Parcels"); // list order
             EXPECT_EQ(model::StartNumber(s), 4);
         }},
        {"ticked layers without the suppress box",
         [](frmMapSeriesWiz& w) { Tick(w.lstSuppressTiles, "Streets"); },
         [&](IOruMapSeries* s) {
             EXPECT_FALSE(ReadFlag(props(s).get(), &P::get_SuppressLayers));
             EXPECT_EQ(ReadValue(props(s).get(), &P::get_SuppressLayerCount), 0);
             // Tile b has no street, so nine pages prove that a tick without the suppress box
             // drops nothing.
             EXPECT_EQ(model::PageCount(s), 9);
         }},
    };
    StartHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Create(c.choose);
        auto series = firstSeries();
        ASSERT_TRUE(series);
        EXPECT_TRUE(model::EnableBook(book().get()));
        c.check(series.get());
        // A book accepts one series at a time, so the series of this case must go before the next
        // case can create its own.
        extension()->DeleteSeries();
        ui.clear();
    }
}

TEST_F(WizardTest, PagesComeInTextOrderWithTheirTileValues) {
    StartHost();
    // The data driven extent and the rotation are switched on so that the pages' scale and angle
    // can be compared with the values of their tiles.
    Create([](frmMapSeriesWiz& w) {
        w.optExtent[2]->setChecked(true);
        Pick(w.cmbDataDriven, "SCALE");
        w.chkOptions[0]->setChecked(true);
        Pick(w.cmbRotateField, "ROT");
    });
    EXPECT_EQ(PageNames(), SortedNames);
    auto series = firstSeries();
    auto& t = tree();
    ASSERT_EQ(t.count(), 2 + 9);
    for (int i = 0; i < 9; ++i) {
        const std::string& name = SortedNames[std::size_t(i)];
        SCOPED_TRACE(name);
        // Tree nodes count from 1. Node 1 is the root and node 2 the series, so page 0 is node 3.
        auto node = t.node(i + 3);
        EXPECT_EQ(node.key(), "a" + name);
        EXPECT_EQ(node.text(), std::to_string(i + 1) + " - " + name);
        EXPECT_EQ(node.image(), 5);
        // The tag holds the page's position counted from 0, whereas the text shows its number
        // counted from 1: Åre has tag 3 and the text "4 - Åre".
        EXPECT_EQ(node.tag().toInt32(), i);
        EXPECT_EQ(node.parent().key(), "MapSeries");

        // Finds the tile behind the page name, since pages are in text order and tiles in grid
        // order. The search ends because both lists hold the same nine names. Page 7 is O'Hara,
        // which is tile 4: scale 5000, stations 400 to 450 and a lower left corner at 100, 100.
        int tile = 0;
        while (TileNames[tile] != name)
            ++tile;
        auto page = model::Page(series.get(), i);
        EXPECT_EQ(model::PageNumber(page.get()), i + 1);
        EXPECT_TRUE(model::EnablePage(page.get()));
        EXPECT_EQ(ReadValue(page.get(), &IOruMapPage::get_LastOutputted), 2.0);
        EXPECT_EQ(ReadValue(page.get(), &IOruMapPage::get_PageRotation),
                  tile == NullRotationTile ? 0.0 : 10.0 * tile);
        EXPECT_EQ(ReadValue(page.get(), &IOruMapPage::get_PageScale),
                  tile == NullScaleTile ? 1.0 : 1000.0 * (tile + 1));
        EXPECT_EQ(ReadValue(page.get(), &IOruMapPage::get_FromStation),
                  tile == NullFromTile ? 0.0001 : 100.0 * tile);
        EXPECT_EQ(ReadValue(page.get(), &IOruMapPage::get_ToStation), 100.0 * tile + 50);
        ComPtr<IHostPolygon> shape;
        page->get_PageShape(shape.put());
        ASSERT_TRUE(shape);
        auto box = shape.as<IHostGeometry>()->envelope();
        // The corner shows that each page has the shape of its own tile, which a mix-up between
        // the two orders would break.
        EXPECT_EQ(box->xMin(), 100.0 * (tile % 3));
        EXPECT_EQ(box->yMin(), 100.0 * (tile / 3));
    }
    EXPECT_TRUE(t.node("VodEded").expanded());
    EXPECT_TRUE(t.node("MapSeries").expanded());
    EXPECT_EQ(t.node("MapSeries").tag().toText(), "MapSeries");
    EXPECT_EQ(t.node("MapSeries").image(), 3);
    // The sorter that orders the names keeps one entry per tile after a successful run.
    EXPECT_EQ(panel().lstSorter().entryCount(), 9);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(WizardTest, TheTileOptionsAndSuppressionChooseThePages) {
    StartHost();
    auto filter = gdb::createQueryFilter();
    // These IDs belong to tile 0, named 10, and tile 8, named Z, the first and the last name in
    // text order.
    filter->setWhereClause("ID = 1 OR ID = 9");
    grid().as<IHostFeatureSelection>()->selectFeatures(filter, 0, false);
    // The visible extent lies inside O'Hara's tile.
    detail().as<IHostActiveView>()->setExtent(geo::newEnvelope(120, 120, 180, 180));

    // One row names the choices, the pages that must result and the tile method stored in the
    // series, which equals the index of the ticked tile option.
    struct Case {
        const char* what;
        std::function<void(frmMapSeriesWiz&)> choose;
        std::vector<std::string> pages;
        LONG method;
    };
    // The expected pages leave out b, the tile without a street, and keep the order of the others.
    std::vector<std::string> withStreets;
    for (const std::string& n : SortedNames)
        if (n != "b")
            withStreets.push_back(n);
    const Case cases[] = {
        {"selected", [](frmMapSeriesWiz& w) { w.optTiles[1]->setChecked(true); }, {"10", "Z"}, 1},
        {"visible", [](frmMapSeriesWiz& w) { w.optTiles[2]->setChecked(true); }, {"O'Hara"}, 2},
        {"suppressed by streets",
         [](frmMapSeriesWiz& w) {
             w.chkSuppress->setChecked(true);
             Tick(w.lstSuppressTiles, "Streets");
         },
         withStreets, 0},
        {"streets or parcels",
         [](frmMapSeriesWiz& w) {
             w.chkSuppress->setChecked(true);
             Tick(w.lstSuppressTiles, "Streets");
             // The second parcel spans 10 to 40 by 110 to 140 and so lies in tile b. A feature
             // from either ticked layer is enough to keep a tile, so all nine pages return.
             Tick(w.lstSuppressTiles, "Parcels");
         },
         SortedNames, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        Create(c.choose);
        EXPECT_EQ(PageNames(), c.pages);
        EXPECT_EQ(ReadValue(model::Query<IOruMapSeriesProps>(firstSeries().get()).get(),
                            &IOruMapSeriesProps::get_TileSelectionMethod),
                  c.method);
        // The two extra nodes are the root and the series.
        EXPECT_EQ(tree().count(), 2 + int(c.pages.size()));
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
        extension()->DeleteSeries();
    }

    // A suppress layer that left the frame: every tile tells so and is dropped.
    ui.clear();
    Create([&](frmMapSeriesWiz& w) {
        w.chkSuppress->setChecked(true);
        Tick(w.lstSuppressTiles, "Streets");
        // The layer is removed after its tick and before Finish, so the list still names a layer
        // that the frame has lost.
        detail()->deleteLayer(FindLayer("Streets", detail()).as<IHostLayer>());
    });
    EXPECT_EQ(model::PageCount(firstSeries().get()), 0);
    auto messages = ui.messages();
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages.back(), "FeaturesInTile - 4 - Object not set");
    EXPECT_EQ(tree().count(), 2);
}

// Three failures follow one another in the same open wizard. After each of them the tree must be
// back at its root and the book empty, or the next attempt would run into leftovers.
TEST_F(WizardTest, AFailedFinishLeavesTheTreeAtItsRootAndTheWizardOnItsLastPage) {
    StartHost();
    Wizard([&](frmMapSeriesWiz& w) {
        w.cmdNext_Click();
        w.cmdNext_Click();
        w.optExtent[1]->setChecked(true);
        // A typed number enables Finish, and clearing the box afterwards does not disable it
        // again. This is how an empty scale reaches the series creation.
        w.txtFixed->setText("5000");
        w.txtFixed_KeyUp();
        w.txtFixed->clear();
        w.txtFixed_KeyUp();
        ASSERT_TRUE(w.cmdNext->isEnabled());
        ui.clear();
        w.cmdNext_Click();
        auto messages = ui.messages();
        ASSERT_EQ(messages.size(), 1u);
        // The message starts with the handler's name and then the inner trace with the line label
        // where creation stopped. The error text follows later in the message and is searched for
        // separately.
        EXPECT_EQ(messages[0].rfind(
                      "cmdNext_click - 4 - \tCreateSeries frmMapSeriesWiz Line : 10\r\n", 0),
                  0u)
            << messages[0];
        EXPECT_NE(messages[0].find("Type mismatch"), std::string::npos);
        // No page frame shows after the failure, yet the button still reads Finish and the wizard
        // stays loaded, so the user can try again or go back.
        EXPECT_EQ(w.PageShowing(), nullptr);
        EXPECT_EQ(w.cmdNext->text(), "Finish");
        EXPECT_TRUE(w.loaded());
        EXPECT_EQ(tree().count(), 1);
        EXPECT_TRUE(model::EnableBook(book().get()));
        EXPECT_EQ(model::ContentCount(book().get()), 0);

        // After the tree was touched: a tile renamed to another's name but for case.
        auto cls = grid()->featureClass();
        auto buffer = cls->createFeatureBuffer();
        // The new tile lies to the right of the grid, over no other tile. Its name B equals the
        // existing b when case is ignored, which makes creation fail later than the missing scale
        // did.
        buffer->setShape(host::testing::DocumentBuilder::rectangle(300, 0, 400, 100).get());
        buffer->setValue(cls->findField("NAME"), Variant("B"));
        auto insert = cls->insert(true);
        insert->insertFeature(buffer.get());
        // The flush writes the inserted row out before Finish reads the layer.
        insert->flush();
        // With a valid scale in place the creation gets past the point of the first failure.
        w.txtFixed->setText("5000");
        ui.clear();
        w.cmdNext_Click();
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_NE(ui.messages()[0].find("Line : 13"), std::string::npos) << ui.messages()[0];
        EXPECT_EQ(tree().count(), 1);
        // The sorter must be emptied along with the tree, because names left in it would clash
        // with the same names on the next attempt.
        EXPECT_EQ(panel().lstSorter().entryCount(), 0);
        EXPECT_EQ(model::ContentCount(book().get()), 0);

        // Without orphan nodes the next Finish fails where the data does, not at the tree.
        ui.clear();
        w.cmdNext_Click();
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_NE(ui.messages()[0].find("Line : 13"), std::string::npos) << ui.messages()[0];
        EXPECT_EQ(tree().count(), 1);

        // Back leads to page two even though no page was showing, so the failure has not lost the
        // wizard's place.
        w.cmdBack_Click();
        EXPECT_EQ(w.PageShowing(), w.fraPage2);
        EXPECT_EQ(w.cmdNext->text(), "Next >");
        w.cmdCancel_Click();
    });
    EXPECT_EQ(model::ContentCount(book().get()), 0);
}

TEST_F(WizardTest, ATileWithoutAShapeEndsTheCreationWithTheReport) {
    StartHost();
    auto cls = grid()->featureClass();
    auto buffer = cls->createFeatureBuffer();
    // The name is set and the shape is left out, so this is the one tile that cannot give its page
    // a polygon.
    buffer->setValue(cls->findField("NAME"), Variant("No shape"));
    auto insert = cls->insert(true);
    insert->insertFeature(buffer.get());
    insert->flush();
    Create();
    auto messages = ui.messages();
    ASSERT_FALSE(messages.empty());
    // Only the last message is compared, since others may have been recorded before it.
    EXPECT_EQ(
        messages.back().rfind("cmdNext_click - 4 - \tCreateSeries frmMapSeriesWiz Line : 13", 0),
        0u)
        << messages.back();
    // Pages already made for the good tiles must not survive as half a series.
    EXPECT_EQ(model::ContentCount(book().get()), 0);
    EXPECT_EQ(tree().count(), 1);
}

TEST_F(WizardTest, NumbersPastTheDoubleRangeAreNoNumbers) {
    StartHost();
    Wizard([&](frmMapSeriesWiz& w) {
        w.cmdNext_Click();
        w.cmdNext_Click();
        // Each row pairs a box with the key rule that belongs to it, the text to set and what must
        // be left after the rule has run.
        struct Typed {
            QLineEdit* box;
            void (frmMapSeriesWiz::*keyUp)();
            const char* text;
            const char* kept;
        };
        // The largest double is about 1.797e308, so -1.8e308 falls just outside the range while
        // 1E+308 fits and is kept as typed. The margin and scale boxes are emptied on refusal, and
        // the numbering box returns to 1.
        const Typed cases[] = {
            {w.txtMargin, &frmMapSeriesWiz::txtMargin_KeyUp, "1e400", ""},
            {w.txtFixed, &frmMapSeriesWiz::txtFixed_KeyUp, "-1e400", ""},
            {w.txtFixed, &frmMapSeriesWiz::txtFixed_KeyUp, "1E+308", "1E+308"},
            {w.txtNumbering, &frmMapSeriesWiz::txtNumbering_KeyUp, "1e400", "1"},
            {w.txtNumbering, &frmMapSeriesWiz::txtNumbering_KeyUp, "-1.8e308", "1"},
        };
        for (const Typed& c : cases) {
            c.box->setText(c.text);
            (w.*c.keyUp)();
            EXPECT_EQ(c.box->text().toStdString(), c.kept) << c.text;
        }
        // Set without typing, such a scale still makes no series.
        w.optExtent[1]->setChecked(true);
        // No key rule runs here, so the conversion at Finish has to refuse the value. It stops at
        // the same line label as an empty scale does.
        w.txtFixed->setText("1e400");
        ui.clear();
        w.cmdNext_Click();
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_NE(ui.messages()[0].find("Line : 10"), std::string::npos) << ui.messages()[0];
        EXPECT_NE(ui.messages()[0].find("Type mismatch"), std::string::npos);
        w.cmdCancel_Click();
    });
    EXPECT_EQ(model::ContentCount(book().get()), 0);
}

TEST_F(WizardTest, PageNumbersPastTheLargestLongEndTheCreationWithTheReport) {
    StartHost();
    const struct {
        const char* start;
        bool made; // nine tiles: the last is numbered start + 8
    } cases[] = {{"2147483639", true}, {"2147483640", false}};
    // The last page gets start + 8. From 2147483639 that is 2147483647, the largest 32-bit value;
    // from 2147483640 the first eight pages would still fit and the ninth overflows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ui.clear();
        Wizard([&](frmMapSeriesWiz& w) {
            w.cmdNext_Click();
            // The number is set on page two, after the first Next; the two clicks that follow are
            // Next and Finish.
            w.txtNumbering->setText(c.start);
            w.cmdNext_Click();
            w.cmdNext_Click();
            // After a successful Finish nothing is left to check inside the dialog; the series is
            // examined once it has closed.
            if (c.made)
                return;
            ASSERT_EQ(ui.messages().size(), 1u);
            EXPECT_EQ(ui.messages()[0].rfind(
                          "cmdNext_click - 4 - \tCreateSeries frmMapSeriesWiz Line : 14\r\n", 0),
                      0u)
                << ui.messages()[0];
            EXPECT_NE(ui.messages()[0].find("Overflow"), std::string::npos);
            EXPECT_EQ(tree().count(), 1);
            EXPECT_EQ(panel().lstSorter().entryCount(), 0);
            w.cmdCancel_Click();
        });
        if (!c.made) {
            EXPECT_EQ(model::ContentCount(book().get()), 0);
            // A failed creation leaves no series, so there is none to compare or to delete.
            continue;
        }
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
        auto series = firstSeries();
        ASSERT_TRUE(series);
        EXPECT_EQ(model::PageNumber(model::Page(series.get(), 8).get()), 2147483647);
        // Page 8 is node 11, because the root and the series take the first two places and nodes
        // count from 1.
        EXPECT_EQ(tree().node(11).text(), "2147483647 - Z");
        extension()->DeleteSeries();
    }
}

// An index layer as the strip map generator leaves it, IN_GRID Null on every page, with
// number fields whose values fifteen digits do not hold, in a GeoPackage and a shapefile.
const double LongNumbers[] = {1234567890123456.0, 0.1 + 0.2, 1.0 / 3, 1.2345678901234568e17};
// Most of these grow digits when widened to double: 0.1f becomes 0.10000000149011612. By contrast
// 2.5 and 16777216, which is two to the power of 24, are exact.
const float SingleNumbers[] = {0.1f, 2.5f, 0.001f, 16777216.0f};

// Reuses the wizard helpers on a document of four tiles in one row. The left edge of tile i is 100
// * i, and the tests use it to recognise a tile whatever its page is called.
class NumberNamesTest : public WizardTest {
protected:
    std::string WriteDocument() override {
        host::testing::DocumentBuilder builder(folder.path());
        auto frame = builder.mainFrame("Detail");
        std::vector<host::testing::FeatureSpec> strips;
        for (int i = 0; i < 4; ++i)
            strips.push_back(
                {builder.rectangle(100.0 * i, 0, 100.0 * i + 100, 100),
                 {Variant("Strip " + std::to_string(i + 1)), Variant::null(),
                  Variant(LongNumbers[i]), Variant(SingleNumbers[i]), Variant(10.0 * (i + 1))}});
        // SMAP_ANGLE uses all ten characters that a shapefile allows for a field name; a longer
        // name would not come through whole in the second layer.
        const std::vector<host::testing::FieldSpec> fields = {{"SMAP_NAME", gdb::FieldTypeString},
                                                              {"IN_GRID", gdb::FieldTypeString},
                                                              {"SHEET", gdb::FieldTypeDouble},
                                                              {"SINGLE", gdb::FieldTypeSingle},
                                                              {"SMAP_ANGLE", gdb::FieldTypeDouble}};
        builder.addLayer(frame, "strips", "Strips", gdb::GeometryTypePolygon, fields, strips);
        // The same features go into both formats, so a test can run on either layer and expect the
        // same names.
        builder.addShapefileLayer(frame, "shapes", "StripFile", gdb::GeometryTypePolygon, fields,
                                  strips);
        frame.as<IHostActiveView>()->setExtent(geo::newEnvelope(0, 0, 400, 100));
        auto doc = builder.document();
        doc->setActiveView(doc->pageLayout().as<IHostActiveView>());
        std::string path = folder.file("strips.kvd");
        doc.as<IHostDocumentFile>()->saveAs(path);
        return path;
    }

    // A series named by the layer's field, with whatever drawing options.
    void CreateNamedBy(const char* layer, const char* field,
                       const std::function<void(frmMapSeriesWiz&)>& options = {}) {
        Create([&](frmMapSeriesWiz& w) {
            // Create hands over on page three, so two steps back reach the index layer on page one
            // and two steps forward return to where Finish is expected.
            w.cmdBack_Click();
            w.cmdBack_Click();
            // The layer is chosen before the field, because choosing a layer refills the field
            // list and would discard an earlier pick.
            w.ChooseIndexLayer(w.cmbIndexLayer->findText(layer));
            Pick(w.cmbIndexField, field);
            w.cmdNext_Click();
            w.cmdNext_Click();
            if (options)
                options(w);
        });
    }
    // The left edge of a page's tile, which tells the tiles apart.
    static double LeftOf(IOruMapPage* page) {
        // The rectangles have whole number corners, so the edge comes back exactly and can be
        // compared or used as a key without a tolerance.
        ComPtr<IHostPolygon> shape;
        page->get_PageShape(shape.put());
        return shape.as<IHostGeometry>()->envelope()->xMin();
    }
};

TEST_F(NumberNamesTest, AFieldNullOnEveryTileIsPassedOverWithoutABox) {
    StartHost();
    Wizard([&](frmMapSeriesWiz& w) {
        // Both the GeoPackage layer and the shapefile layer are tried, since each stores its Nulls
        // in its own way.
        for (int layer = 0; layer < w.cmbIndexLayer->count(); ++layer) {
            w.ChooseIndexLayer(layer);
            SCOPED_TRACE(w.cmbIndexLayer->currentText().toStdString());
            auto offered = Entries(w.cmbIndexField);
            EXPECT_EQ(std::count(offered.begin(), offered.end(), "IN_GRID"), 0);
            EXPECT_EQ(offered.front(), "SMAP_NAME");
        }
        w.cmdCancel_Click();
    });
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(NumberNamesTest, APageNamedFromANumberSelectsItsOwnTile) {
    StartHost();
    const struct {
        const char* layer;
        const char* field;
        // The name must carry enough digits to lead back to the stored number. Cut to fifteen
        // digits, 1234567890123456 would end in 460 and match no tile.
        const char* firstTileName; // the page the first tile names
    } cases[] = {{"Strips", "SHEET", "1234567890123456"},
                 {"Strips", "SINGLE", "0.10000000149011612"},
                 {"StripFile", "SHEET", "1234567890123456"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + "." + c.field);
        ui.clear();
        // Option 4 makes a page select its tile when it is shown, and that selection is what the
        // loop below inspects.
        CreateNamedBy(c.layer, c.field,
                      [](frmMapSeriesWiz& w) { w.chkOptions[4]->setChecked(true); });
        auto series = firstSeries();
        ASSERT_TRUE(series);
        ASSERT_EQ(model::PageCount(series.get()), 4);
        auto names = PageNames();
        // The name is counted and not looked for at a fixed place, because pages are in text
        // order.
        EXPECT_EQ(std::count(names.begin(), names.end(), c.firstTileName), 1);
        auto layer = FindLayer(c.layer, detail());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[std::size_t(i)]);
            auto selection = layer.as<IHostFeatureSelection>();
            // The selection is cleared first, so a count of 1 can only come from the page shown
            // next and not from the one before.
            selection->clear();
            ViewPage(host->application(), series.get(), i);
            EXPECT_EQ(selection->selectionSet()->count(), 1);
            // Without exactly one selected feature there is no single ID to follow, so the
            // comparison is skipped after the failure has been recorded.
            if (selection->selectionSet()->count() != 1)
                continue;
            auto tile =
                layer->featureClass()->feature(std::int32_t(selection->selectedIds().front()));
            // The selected feature and the page must share their left edge, which shows that the
            // name found its own tile and not just some tile.
            EXPECT_EQ(tile->shape()->envelope()->xMin(),
                      LeftOf(model::Page(series.get(), i).get()));
        }
        EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
        extension()->DeleteSeries();
    }
}

TEST_F(NumberNamesTest, NeighbourLabelsReadAsTheNeighboursPageNames) {
    StartHost();
    CreateNamedBy("Strips", "SHEET", [](frmMapSeriesWiz& w) { w.chkOptions[2]->setChecked(true); });
    auto series = firstSeries();
    // Exact doubles work as keys here because the edges are the whole numbers 0, 100, 200 and 300.
    std::map<double, std::string> nameAt; // by the tile's left edge
    int second = -1;
    for (int i = 0; i < model::PageCount(series.get()); ++i) {
        auto page = model::Page(series.get(), i);
        double left = LeftOf(page.get());
        nameAt[left] = model::PageName(page.get());
        // The tile at 100 has a neighbour on either side, at 0 and at 200, while the one at 300
        // does not touch it.
        if (left == 100)
            second = i;
    }
    ViewPage(host->application(), series.get(), second);
    std::vector<std::string> labels;
    for (auto& e : layoutElementsNamed("RAZIDOZURE TEXT"))
        labels.push_back(e.as<IHostTextElement>()->text());
    // Both lists are sorted, because the order in which the labels were placed on the layout is
    // not part of the rule.
    std::sort(labels.begin(), labels.end());
    std::vector<std::string> neighbours = {nameAt[0], nameAt[200]};
    std::sort(neighbours.begin(), neighbours.end());
    EXPECT_EQ(labels, neighbours);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(NumberNamesTest, SeriesPropertiesReadTheAnglesOfPagesNamedFromLongNumbers) {
    StartHost();
    CreateNamedBy("Strips", "SHEET");
    // Queued before the menu click below, which opens the properties dialog and needs the answer
    // at once.
    ui.answerModal([](QWidget* w) {
        auto* dialog = dynamic_cast<frmSeriesProperties*>(w);
        EXPECT_TRUE(dialog);
        if (!dialog)
            return 0;
        // A click toggles the box. The series was created without rotation, so this one switches
        // it on.
        dialog->chkOptions[0]->click();
        Pick(dialog->cmbRotateField, "SMAP_ANGLE");
        dialog->cmdOK->click();
        return 0;
    });
    panel().mnuSeries_Click(20);
    auto series = firstSeries();
    for (int i = 0; i < model::PageCount(series.get()); ++i) {
        auto page = model::Page(series.get(), i);
        SCOPED_TRACE(model::PageName(page.get()));
        // Turns the left edge back into the tile index, since page order says nothing about it.
        // The tile at 200 gives 2 and so the angle 30. The angle is found through the page name,
        // so a shortened name would miss it.
        double tile = LeftOf(page.get()) / 100;
        EXPECT_EQ(model::PageRotation(page.get()), 10.0 * (tile + 1));
    }
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

// No host is started, so the load has no document to read: it stops before filling the lists and
// leaves the wizard marked as not loaded.
TEST(frmMapSeriesWiz, WithoutTheApplicationTheLoadShowsNoPage) {
    frmMapSeriesWiz wizard;
    wizard.Form_Load();
    EXPECT_FALSE(wizard.loaded());
    EXPECT_EQ(wizard.PageShowing(), nullptr);
    EXPECT_EQ(wizard.cmbDetailFrame->count(), 0);
}

TEST_F(WizardTest, AFieldWithABlankInItsNameNamesAndDrawsItsPages) {
    StartHost();
    Create([](frmMapSeriesWiz& w) {
        w.cmdBack_Click();
        w.cmdBack_Click();
        // A blank in a field name matters wherever the name goes into a query. The test therefore
        // covers naming the pages and then showing one with its tile selected.
        Pick(w.cmbIndexField, "Sheet Name");
        w.cmdNext_Click();
        w.cmdNext_Click();
        w.chkOptions[4]->setChecked(true);
    });
    ASSERT_EQ(PageNames().size(), 9u);
    EXPECT_EQ(PageNames().front(), "S1");
    ui.clear();
    // The names S1 to S9 sort in tile order, so page 4 is tile 4, the middle one.
    ViewPage(host->application(), firstSeries().get(), 4);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    auto selection = grid().as<IHostFeatureSelection>()->selectionSet();
    EXPECT_EQ(selection->count(), 1);
    auto centre = detail().as<IHostActiveView>()->extent();
    EXPECT_DOUBLE_EQ((centre->xMin() + centre->xMax()) / 2, 150.0); // S5, the middle tile
    EXPECT_DOUBLE_EQ((centre->yMin() + centre->yMax()) / 2, 150.0);
}

TEST_F(WizardTest, TheLabelSymbolIsTheOneTheEditorLeaves) {
    StartHost();
    auto chosen = host::carto::HostTextSymbol::create();
    chosen->setSize(22);
    // The answers are used in the order they are queued: the first editor call returns the new
    // symbol, the second returns nothing.
    ui.answerSymbol(ComPtr<IUnknown>(chosen.get()));
    ui.answerSymbol(nullptr);
    Create([](frmMapSeriesWiz& w) {
        w.chkOptions[2]->setChecked(true);
        w.cmdLabelProps_Click();
        w.cmdLabelProps_Click(); // cancelled: the symbol stays
    });
    ComPtr<IHostSymbol> label;
    model::Query<IOruMapSeriesOptions>(firstSeries().get())->get_LabelSymbol(label.put());
    // The size of 22 proves both that the chosen symbol reached the series and that the cancelled
    // second call did not replace it.
    EXPECT_EQ(label.as<IHostTextSymbol>()->size(), 22);
}

TEST_F(WizardTest, ABookMadeByTheWizardShowsInTheTabAndComesBackFromTheDocument) {
    StartHost();
    auto command = host->command("Kolt_Front_End.CreateMapBook");
    // The wizard is opened by the command itself here, so the answer is queued directly and not
    // through the Wizard helper.
    ui.answerModal([&](QWidget* dialog) {
        auto& w = *dynamic_cast<frmMapSeriesWiz*>(dialog);
        w.cmdNext_Click();
        w.cmdNext_Click();
        w.chkOptions[1]->setChecked(true);
        w.cmdNext_Click();
        return -1;
    });
    command->onClick();
    // Reads the tree afresh on each call, so the same check serves before saving and after
    // reopening.
    auto shown = [&] {
        std::vector<std::string> texts;
        for (int i = 1; i <= tree().count(); ++i)
            texts.push_back(tree().node(i).text());
        return texts;
    };
    std::vector<std::string> expected{"Map Book", "Map Series"};
    for (std::size_t i = 0; i < SortedNames.size(); ++i)
        expected.push_back(std::to_string(i + 1) + " - " + SortedNames[i]);
    EXPECT_EQ(shown(), expected);

    // A second opening is refused now.
    ui.clear();
    // No dialog answer is queued for this click, because the refusal has to come before any wizard
    // opens.
    command->onClick();
    EXPECT_EQ(ui.messages(),
              (std::vector<std::string>{
                  "You must remove the existing Map Series before adding another."}));

    std::string path = folder.file("made.kvd");
    host->saveDocumentAs(path);
    // Opening the saved copy rebuilds the tab from the file, so the pages, their order and the
    // clip mode must all have been stored with the document.
    host->openDocument(path);
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(PageNames(), SortedNames);
    EXPECT_EQ(model::ClipMode(firstSeries().get()), 1);
}

TEST(tmpPageClass, HoldsItsValuesAndAnswersByName) {
    auto record = host::com::makeObject<tmpPageClass>().as<_tmpPageClass>();
    // The same object is reached through IDispatch as well, so values put through the typed
    // interface must be readable by name.
    ComPtr<IDispatch> dispatch(record.get());
    auto idOf = [&](const char16_t* name) {
        DISPID id = 0;
        // GetIDsOfNames expects pointers to mutable text, and a literal is constant, hence the
        // cast.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
        return id;
    };
    // A new record starts with an empty name and zero numbers.
    EXPECT_EQ(ReadText(record.get(), &_tmpPageClass::get_PageName), "");
    EXPECT_EQ(ReadValue(record.get(), &_tmpPageClass::get_PageScale), 0.0);
    model::PutText(record.get(), &_tmpPageClass::put_PageName, "O'Hara");
    model::PutValue(record.get(), &_tmpPageClass::put_ToStation, 12.5);
    for (const char16_t* name : {u"PageName", u"ToStation"}) {
        // A property read passes no arguments, which the zeroed structure expresses.
        DISPPARAMS none{};
        Variant result;
        ASSERT_EQ(dispatch->Invoke(idOf(name), GUID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                                   result.put(), nullptr, nullptr),
                  S_OK);
        // The loop variable is a bare pointer, so one side is made a string view to compare the
        // characters and not the addresses.
        EXPECT_EQ(result.toText(), name == std::u16string_view(u"PageName") ? "O'Hara" : "12.5");
    }
    auto shape = host::testing::DocumentBuilder::rectangle(0, 0, 1, 1);
    IHostPolygon* raw = shape.get();
    // The setter takes the address of an interface pointer, so the shape has to be held in a raw
    // local first.
    record->putref_PageShape(&raw);
    ComPtr<IHostPolygon> back;
    record->get_PageShape(back.put());
    // The same pointer comes back, so the record refers to the shape it was given and makes no
    // copy.
    EXPECT_EQ(back.get(), shape.get());
}

} // namespace
} // namespace kolt::testing
