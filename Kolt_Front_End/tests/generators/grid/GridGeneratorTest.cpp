// The grid settings object: its values by name, the cell counts, identifiers and ratio, and
// runs into GeoPackage and shapefile classes with the progress window's Cancel.
#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/generators/grid/clsCreateGrids.h"
#include "Kolt_Front_End/generators/modGenerators.h"
#include "Kolt_Front_End/tests/GeneratorFixture.h"
#include "host/com/Bstr.h"
#include "host/geometry/Geometry.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::Variant;
namespace geo = host::geometry;
namespace gdb = host::geodatabase;
namespace fs = std::filesystem;

// The message boxes join their lines with a carriage return and a line feed, and the expected
// texts are compared whole, so they are built with the same pair.
const std::string CRLF = "\r\n";

// A call by member name, as a script host makes it.
Variant Call(IDispatch* object, const std::string& name, WORD flags,
             std::vector<Variant> args = {}) {
    host::com::Bstr member(name);
    LPOLESTR names[] = {member.get()};
    DISPID id = 0;
    // The lookup and the call both go through throwIfFailed, so an unknown name or a refused call
    // reaches the test as host::Error. The EXPECT_THROW checks below depend on this.
    host::com::throwIfFailed(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
    std::vector<VARIANT> raw;
    // Invoke takes its arguments last to first, so the list is walked backwards. A call with
    // several arguments would otherwise deliver them swapped.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        raw.push_back(it->raw());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.data(), nullptr, UINT(raw.size()), 0};
    // A property put has to name its value argument DISPID_PROPERTYPUT, while gets and plain
    // methods pass no named argument. The pointer refers to a local variable, which lives until
    // Invoke has returned.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    Variant result;
    host::com::throwIfFailed(
        object->Invoke(id, GUID_NULL, 0, flags, &params, result.put(), nullptr, nullptr));
    return result;
}

ComPtr<clsCreateGrids> NewSettings() { return host::com::makeObject<clsCreateGrids>(); }

// The values are read through IDispatch and not through the C++ methods, so a renamed or dropped
// member fails here as well as a changed default.
TEST(GridSettings, StartsWithItsDefaultsAndAnswersByName) {
    auto settings = NewSettings();
    // The cast goes by way of _clsCreateGrids to state which interface of the object supplies the
    // IDispatch.
    IDispatch* d = static_cast<_clsCreateGrids*>(settings.get());
    EXPECT_EQ(Call(d, "IdentifierOrder", DISPATCH_PROPERTYGET).toInt32(), Row_Column);
    EXPECT_EQ(Call(d, "RowIDType", DISPATCH_PROPERTYGET).toInt32(), Alphabetical);
    EXPECT_EQ(Call(d, "ColIDType", DISPATCH_PROPERTYGET).toInt32(), Numerical);
    EXPECT_EQ(Call(d, "IDStartPositionType", DISPATCH_PROPERTYGET).toInt32(), TopLeft);
    for (const char* flag : {"UseUnderscore", "RemoveCurrentGrids", "NoEmptyGrids"})
        EXPECT_FALSE(Call(d, flag, DISPATCH_PROPERTYGET).toBool()) << flag;
    for (const char* number :
         {"FrameWidthInPageUnits", "FrameHeightInPageUnits", "MapScale", "StartingCoordinateLL_X",
          "StartingCoordinateLL_Y", "EndingCoordinateUR_X", "EndingCoordinateUR_Y"})
        EXPECT_EQ(Call(d, number, DISPATCH_PROPERTYGET).toDouble(), 0.0) << number;
    // A layer that was never set reads as an empty reference and not as an error.
    EXPECT_FALSE(Call(d, "DestinationFeatureLayer", DISPATCH_PROPERTYGET).toUnknown());
    EXPECT_EQ(Call(d, "RequiredDataLayerCount", DISPATCH_PROPERTYGET).toInt32(), 0);

    Call(d, "MapScale", DISPATCH_PROPERTYPUT, {Variant(24000.0)});
    // The value is read back under a name in other letter case, because script hosts may write a
    // member name in any case and the lookup has to accept it.
    EXPECT_EQ(Call(d, "mapscale", DISPATCH_PROPERTYGET).toDouble(), 24000.0);
    // The field names are written only.
    Call(d, "FieldNameGridID", DISPATCH_PROPERTYPUT, {Variant("GRID_ID")});
    EXPECT_THROW(Call(d, "FieldNameGridID", DISPATCH_PROPERTYGET), host::Error);

    // The required list: its texts outside the list, duplicates kept, cleared.
    EXPECT_EQ(Call(d, "RequiredDataLayer", DISPATCH_PROPERTYGET, {Variant(0)}).toText(),
              "There are no Required Data Layers.");
    for (const char* name : {"Streets", "Parcels", "Streets"})
        Call(d, "AddRequiredDataLayer", DISPATCH_METHOD, {Variant(name)});
    // Positions start at 0, so 2 is the second Streets and proves that the repeat was not folded
    // into the first entry. Position 3 is one past the end and gives the range text as an ordinary
    // value.
    EXPECT_EQ(Call(d, "RequiredDataLayer", DISPATCH_PROPERTYGET, {Variant(2)}).toText(), "Streets");
    EXPECT_EQ(Call(d, "RequiredDataLayer", DISPATCH_PROPERTYGET, {Variant(3)}).toText(),
              "Invalid layer number.  Valid range: 0 - 2");
    // A negative position raises an error, unlike one past the end, which is answered with a text.
    EXPECT_THROW(Call(d, "RequiredDataLayer", DISPATCH_PROPERTYGET, {Variant(-1)}), host::Error);
    Call(d, "ClearRequiredDataLayers", DISPATCH_METHOD);
    EXPECT_EQ(Call(d, "RequiredDataLayerCount", DISPATCH_PROPERTYGET).toInt32(), 0);
}

TEST(GridSettings, CountsWholeCellsRoundingHalfToEven) {
    struct Case {
        double width;
        std::int32_t columns;
        std::string failure;
    };
    // The quotient is rounded, not cut off: 10000 / 2500.4 is 3.9994 and counts as 4, while 10000
    // / 5.5 is 1818.18 and counts as 1818. For 10001 the quotient 0.9999 would round to 1, so
    // failure 4 has to come from comparing the width with the range. Widths of 0, below 0 or not a
    // number all end in failure 1.
    const std::vector<Case> cases{
        {2500, 4, ""},
        {2500.4, 4, ""},
        {5.5, 1818, ""},
        {0.3, 33333, ""},
        {10001, 0, "Error in CalculateRowColCounts: 4 - Grid width 10001 exceeds range specified (0 - 10000)"},
        {0, 0, "Error in CalculateRowColCounts: 1 - Overflow"},
        {-1, 0, "Error in CalculateRowColCounts: 1 - Overflow"},
        {std::nan(""), 0, "Error in CalculateRowColCounts: 1 - Overflow"},
    };
    for (const auto& c : cases) {
        // One loop serves both outcomes. A case that should fail but returns is caught by the
        // check that its failure text is empty, and a case that should pass but throws is caught
        // by comparing the description with that empty text.
        try {
            // The null last argument means that no valid extent applies, so the corners are not
            // tested against any bounds. The width is also passed as the height over a square
            // range, hence the equal counts for rows and columns.
            auto counts = clsCreateGrids::CalculateRowColCounts(0, 0, 10000, 10000, c.width,
                                                                c.width, nullptr);
            EXPECT_EQ(counts.columns, c.columns) << c.width;
            EXPECT_EQ(counts.rows, c.columns) << c.width;
            EXPECT_TRUE(c.failure.empty()) << c.width;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.description(), c.failure) << c.width;
            EXPECT_EQ(e.source(), "CalculateRowColCounts");
        }
    }
}

TEST(GridSettings, CountsAreCheckedAgainstTheValidExtent) {
    struct Case {
        double llX, llY, urX, urY, size;
        std::string failure;
    };
    // Numbers 3 and 6 tell X failures from Y failures. In the third case 3950 + 100 is 4050, past
    // the limit of 4000; the range of 50 is also narrower than a cell, so the test against the
    // valid extent has to come before the one against the range. Corners lying exactly on the
    // extent are accepted.
    const std::vector<Case> cases{
        {100, 300, 1000, 1000, 100,
         "Error in CalculateRowColCounts: 3 - Starting X (100) is outside the valid layer extent (200)"},
        {200, 300, 5000, 1000, 100,
         "Error in CalculateRowColCounts: 3 - Ending X (5000) is outside the valid layer extent (4000)"},
        {3950, 300, 4000, 1000, 100,
         "Error in CalculateRowColCounts: 3 - Adding a single Grid (width 100) would exceed valid X range for layer (4000)"},
        {200, 250, 1000, 1000, 100,
         "Error in CalculateRowColCounts: 6 - Starting Y (250) is outside the valid layer extent (300)"},
        {200, 300, 1000, 1000, 800, ""}, // exactly one cell
    };
    auto valid = geo::newEnvelope(200, 300, 4000, 3000);
    for (const auto& c : cases) {
        try {
            // The height is 0.875 of the width so that the last case fits in both directions: 800
            // wide from 200 to 1000, and 800 x 0.875 = 700 high from 300 to 1000.
            auto counts = clsCreateGrids::CalculateRowColCounts(c.llX, c.llY, c.urX, c.urY, c.size,
                                                                c.size * 0.875, valid.get());
            EXPECT_EQ(counts.columns, 1);
            EXPECT_TRUE(c.failure.empty()) << c.llX;
        } catch (const host::Error& e) {
            EXPECT_EQ(e.description(), c.failure);
        }
    }
}

TEST(GridSettings, IdentifierPartsHaveAFixedLength) {
    // The length is the number of digits of the count itself in the given base. In base 10 the
    // count 9 takes one and 10 takes two; in base 26 the count 26 takes two and 676, which is 26 x
    // 26, takes three. So 26 rows get two letters although A to Z would just cover them.
    const std::vector<std::tuple<std::int32_t, std::int32_t, std::int16_t>> lengths{
        {9, 10, 1}, {10, 10, 2}, {100, 10, 3}, {25, 26, 1}, {26, 26, 2}, {675, 26, 2}, {676, 26, 3}};
    for (auto [count, base, chars] : lengths)
        EXPECT_EQ(clsCreateGrids::GetMinimumStringLength(count, base), chars) << count;
    try {
        // A count of two billion has to end in an error. FAIL catches the other outcome, a length
        // returned as if nothing had happened.
        clsCreateGrids::GetMinimumStringLength(2000000000, 10);
        FAIL();
    } catch (const host::Error& e) {
        EXPECT_EQ(e.description(), "Error in GetMinimumStringLength: 2 - Overflow");
    }

    struct Case {
        LONG order, rows, columns;
        bool underscore;
        std::int32_t row, column;
        std::int16_t rowChars, columnChars;
        std::string id;
    };
    // Row and column count from 0. Letters use A as their zero, so column 27 is 1 x 26 + 1 and
    // gives BB, and a short value is filled up with A. Numbers are written one higher and filled
    // up with 0, so column 0 in two characters is 01. The length is a minimum: row 675 in one
    // character still gives the whole 676.
    const std::vector<Case> cases{
        {Row_Column, Alphabetical, Numerical, false, 0, 0, 2, 2, "AA01"},
        {Row_Column, Alphabetical, Numerical, true, 0, 0, 2, 2, "AA_01"},
        {Column_Row, Alphabetical, Numerical, false, 0, 0, 2, 2, "01AA"},
        {Row_Column, Alphabetical, Numerical, false, 1, 2, 1, 1, "B3"},
        {Row_Column, Numerical, Numerical, false, 0, 0, 3, 1, "0011"},
        {Row_Column, Alphabetical, Alphabetical, false, 0, 27, 3, 2, "AAABB"},
        {Row_Column, 5, Alphabetical, false, 675, 25, 1, 2, "676AZ"}, // 5 counts as numbers
    };
    for (const auto& c : cases) {
        auto settings = NewSettings();
        settings->put_IdentifierOrder(c.order);
        settings->put_RowIDType(c.rows);
        settings->put_ColIDType(c.columns);
        // COM's true is VARIANT_TRUE, which is -1, so the bool is translated and not passed as it
        // is.
        settings->put_UseUnderscore(c.underscore ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(settings->FormatGridID(c.row, c.column, c.rowChars, c.columnChars), c.id);
    }
}

TEST(GridSettings, ACellIsARingFromItsLowerLeftCornerClockwise) {
    // The indexes are row 2 and column 3, in that order. The lower left corner is therefore x =
    // 1000 + 3 x 10 = 1030 and y = 2000 + 2 x 20 = 2040; swapped indexes would give 1020 and 2060.
    auto cell = clsCreateGrids::CreateGridPolygon(geo::newPoint(1000, 2000), 2, 3, 10, 20);
    auto points = cell.as<IHostPointCollection>();
    // The ring is closed by repeating its first point, which makes five points for four corners.
    // The test stops here on another count, since the loop below reads five.
    ASSERT_EQ(points->pointCount(), 5);
    std::vector<std::pair<double, double>> ring;
    for (int i = 0; i < 5; ++i)
        ring.emplace_back(points->point(i)->x(), points->point(i)->y());
    EXPECT_EQ(ring, (std::vector<std::pair<double, double>>{
                        {1030, 2040}, {1030, 2060}, {1040, 2060}, {1040, 2040}, {1030, 2040}}));
}

using RatioTest = GeneratorTest;

TEST_F(RatioTest, ConvertsMapUnitsToPageUnitsWithTheSurveyFoot) {
    auto page = builder.document()->pageLayout()->page();
    // Frame width and height come first and the requested rectangle last, as xMin, yMin, xMax and
    // yMax. The rectangle matters to unprojected maps, which the next test covers.
    RatioInputs in{8, 10, UnprojectedRatio::RequestedRectangle, 0, 0, 1000, 2000};
    page->setUnits(geo::unitInches);
    double inches = CalculatePageToMapRatio(app, in);
    EXPECT_NEAR(inches, 39.37, 0.005);
    // The ratio is the number of page units in one map unit, so the ground covered is frame x
    // scale / ratio. Here that is 8 x 24000 / 39.37 = 4876.81 metres for an eight inch frame at
    // 1:24000.
    EXPECT_NEAR(8 * 24000 / inches, 4876.81, 0.01);
    page->setUnits(geo::unitMeters);
    EXPECT_EQ(CalculatePageToMapRatio(app, in), 1.0);
    page->setUnits(geo::unitCentimeters);
    EXPECT_DOUBLE_EQ(CalculatePageToMapRatio(app, in), 100.0);
    // The box count is checked before the unsupported unit is tried, which shows that inches,
    // metres and centimetres pass without a warning.
    EXPECT_TRUE(ui.calls().empty());

    // Other page units: the warning, then inches.
    page->setUnits(geo::unitMillimeters);
    // The result is exactly the one for inches and not the 1000 that millimetres would give: after
    // the warning the calculation goes on as its text says.
    EXPECT_EQ(CalculatePageToMapRatio(app, in), inches);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0],
              "Warning: Only the following Page (Layout) Units are supported by this tool:" +
                  CRLF + " - Inches, Feet, Centimeters, Meters" + CRLF + CRLF +
                  "Calculating as though Page Units are in Inches...");

    // A map in survey feet on an inch page.
    page->setUnits(geo::unitInches);
    frame->setSpatialReference(geo::spatialReferenceFromEpsg(2227));
    // The tight tolerance shows that feet and inches come from the same survey foot. An inch of
    // the international foot would put the result about 0.00002 off twelve.
    EXPECT_NEAR(CalculatePageToMapRatio(app, in), 12.0, 1e-9);
}

TEST_F(RatioTest, UnprojectedMapsMeasureTheRequestedRectangle) {
    // This reference measures in degrees, which have no fixed length on the page. The ratio is
    // then taken from the requested rectangle and the frame's current map scale, so the scale is
    // read here to form the expected values.
    frame->setSpatialReference(geo::spatialReferenceFromEpsg(4326));
    double s = frame->mapScale();
    // The taller side decides: (2000 / 10) >= (1000 / 8).
    RatioInputs in{8, 10, UnprojectedRatio::RequestedRectangle, 0, 0, 1000, 2000};
    // The ratio is the frame side divided by the rectangle side at the current scale. Taking the
    // width here would give 8 / (1000 / s), which is 1.6 times as much.
    EXPECT_DOUBLE_EQ(CalculatePageToMapRatio(app, in), 10 / (2000 / s));
    in.yMax = 0; // no height: the width decides
    EXPECT_DOUBLE_EQ(CalculatePageToMapRatio(app, in), 8 / (1000 / s));
    EXPECT_TRUE(ui.calls().empty());

    // A frame of 0 divides by zero: the failure box and 1.0.
    in.frameWidth = 0;
    // The caller gets 1.0 and no exception, so the message box is the sign that the calculation
    // failed.
    EXPECT_EQ(CalculatePageToMapRatio(app, in), 1.0);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "Error in CalculatePageToMapRatio" + CRLF + "6 - Division by zero");
}

// Runs over a 100 m cell: metre pages, frame 0.1 x 0.1 at 1:1000.
class GridRunTest : public GeneratorTest {
protected:
    GridRunTest() {
        // With metres on the page and on the map the ratio is 1, so a frame of 0.1 at 1:1000 gives
        // a cell of 0.1 x 1000 / 1 = 100 map units.
        builder.document()->pageLayout()->page()->setUnits(geo::unitMeters);
    }
    // Builds settings that run without failing, with the upper right corner derived from the
    // wanted counts: 2 columns and 3 rows reach from 1000, 2000 to 1200, 2300. Tests take this and
    // then change the value they are about.
    ComPtr<clsCreateGrids> Settings(const ComPtr<IFeatureLayer>& layer, double columns,
                                    double rows) {
        auto settings = NewSettings();
        EXPECT_EQ(settings->putref_DestinationFeatureLayer(layer.get()), S_OK);
        settings->put_FrameWidthInPageUnits(0.1);
        settings->put_FrameHeightInPageUnits(0.1);
        settings->put_MapScale(1000);
        settings->put_StartingCoordinateLL_X(1000);
        settings->put_StartingCoordinateLL_Y(2000);
        settings->put_EndingCoordinateUR_X(1000 + 100 * columns);
        settings->put_EndingCoordinateUR_Y(2000 + 100 * rows);
        putTexts(*settings, {{&clsCreateGrids::put_FieldNameGridID, "GRID_ID"},
                             {&clsCreateGrids::put_FieldNameRowNum, "ROW_NUM"},
                             {&clsCreateGrids::put_FieldNameColNum, "COL_NUM"},
                             {&clsCreateGrids::put_FieldNameScale, "PLOTSCALE"}});
        return settings;
    }
    void Run(const ComPtr<clsCreateGrids>& settings) {
        runToEnd(settings, &clsCreateGrids::GenerateGrids2);
    }
    static std::vector<std::int32_t> Ints(const std::vector<Variant>& values) {
        std::vector<std::int32_t> r;
        for (const auto& v : values)
            r.push_back(v.toInt32());
        return r;
    }
    static std::vector<std::string> Texts(const std::vector<Variant>& values) {
        std::vector<std::string> r;
        for (const auto& v : values)
            r.push_back(v.toText());
        return r;
    }
    // Clicks the run's Cancel at its first message pump.
    void CancelAtFirstPump(const ComPtr<clsCreateGrids>& settings) {
        // The counter lets the click happen at the first pump and not again, so a run told to
        // continue is not cancelled a second time. It belongs to the fixture, so a test with
        // several runs sets it back to 0 before each. The form is fetched inside the callback,
        // when the run is already going.
        ui.onProcessEvents([this, settings] {
            if (pumps++ == 0)
                static_cast<frmProgress*>(settings->ProgressFrame()->form())->cmdCancel_Click();
        });
    }
    static std::string Bytes(const std::string& path) {
        // Binary mode keeps line ends untranslated, as the result is compared byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void AddOldGrids(const ComPtr<IFeatureLayer>& layer) {
        auto cls = layer->featureClass();
        // The rows are written in an edit session of their own that is closed again at the end,
        // because a run over a class already being edited fails, as a later test shows.
        auto edit = cls.as<IHostDataset>()->workspace().as<IHostWorkspaceEdit>();
        edit->startEditing(false);
        auto cursor = cls->insert(true);
        auto buffer = cls->createFeatureBuffer();
        for (const char* id : {"OLD1", "OLD2"}) {
            buffer->setShape(builder.rectangle(0, 0, 10, 10).as<IHostGeometry>().get());
            buffer->setValue(cls->findField("GRID_ID"), Variant(id));
            cursor->insertFeature(buffer.get());
        }
        // The cursor is flushed and released before the session ends, so no buffered row is
        // outstanding when stopEditing(true) saves.
        cursor->flush();
        cursor = nullptr;
        edit->stopEditing(true);
    }
    int pumps = 0;
};

TEST_F(GridRunTest, WritesTheBottomRowFirstNumberedFromTheTop) {
    auto layer = gridLayer("Grid");
    auto settings = Settings(layer, 2, 3);
    auto view = builder.document()->activeView();
    int refreshes = view->refreshCount();
    ui.onProcessEvents([this] { ++pumps; });
    Run(settings);
    // The streamed text is evaluated when the check fails and not otherwise, so an empty list of
    // calls is never indexed.
    EXPECT_TRUE(ui.calls().empty()) << ui.calls()[0].text;
    // The cells are written from the bottom up, while the numbering starts at the top by default.
    // With three rows the first two cells therefore belong to row 3, which is C in the
    // identifiers.
    EXPECT_EQ(Ints(column(layer, "ROW_NUM")), (std::vector<std::int32_t>{3, 3, 2, 2, 1, 1}));
    EXPECT_EQ(Ints(column(layer, "COL_NUM")), (std::vector<std::int32_t>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(Texts(column(layer, "GRID_ID")),
              (std::vector<std::string>{"C1", "C2", "B1", "B2", "A1", "A2"}));
    EXPECT_EQ(column(layer, "PLOTSCALE")[0].toDouble(), 1000.0);
    auto first = layer->featureClass()->feature(1)->extent();
    EXPECT_EQ(std::vector<double>({first->xMin(), first->yMin(), first->xMax(), first->yMax()}),
              std::vector<double>({1000, 2000, 1100, 2100}));
    // Six cells pump once, at the first cell; the next pump would come with cell 20.
    EXPECT_EQ(pumps, 1);
    EXPECT_GT(view->refreshCount(), refreshes);

    // Lower left numbers from the bottom; the same object runs again.
    settings->put_IDStartPositionType(-1); // counts as LowerLeft
    // Without the removal the six cells of the first run would stay in the class and both lists
    // would hold twelve entries.
    settings->put_RemoveCurrentGrids(VARIANT_TRUE);
    Run(settings);
    EXPECT_EQ(Ints(column(layer, "ROW_NUM")), (std::vector<std::int32_t>{1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(Texts(column(layer, "GRID_ID")),
              (std::vector<std::string>{"A1", "A2", "B1", "B2", "C1", "C2"}));
}

TEST_F(GridRunTest, PumpsAndFlushesEveryTwentyCells) {
    auto layer = gridLayer("Grid");
    auto settings = Settings(layer, 5, 9);
    std::vector<std::size_t> written;
    // The callback reads the class from outside the run, so the counts show that the cells written
    // so far can already be found at each pump.
    ui.onProcessEvents([&] { written.push_back(column(layer, "GRID_ID").size()); });
    Run(settings);
    // Cells 0, 20 and 40 pump once their own row is written.
    EXPECT_EQ(written, (std::vector<std::size_t>{1, 21, 41}));
    // Four more cells follow the last pump at 41, and they have to be stored although no further
    // pump comes after them.
    EXPECT_EQ(column(layer, "GRID_ID").size(), 45u);
}

TEST_F(GridRunTest, CancelAsksWhetherToKeepTheCellsWritten) {
    const std::string question = "Operation cancelled.  Save the edits made thus far?" + CRLF +
                                 CRLF + "(Click Cancel to continue processing)";
    struct Case {
        host::ui::Answer answer;
        std::size_t features;
    };
    // One cell is already written when the question appears. Yes keeps that one, Cancel carries on
    // to all 2 x 3 = 6, and No takes it back.
    for (auto [answer, features] : {Case{host::ui::Answer::Yes, 1}, Case{host::ui::Answer::Cancel, 6},
                                    Case{host::ui::Answer::No, 0}}) {
        // Each answer gets a layer of its own, so the cells kept for one answer do not count
        // towards the next.
        auto layer = gridLayer("Grid" + std::to_string(int(answer)));
        auto settings = Settings(layer, 2, 3);
        pumps = 0;
        CancelAtFirstPump(settings);
        ui.clear();
        ui.answer(answer);
        Run(settings);
        // One call in all also shows that a run continued with Cancel does not ask again.
        ASSERT_EQ(ui.calls().size(), 1u);
        EXPECT_EQ(ui.calls()[0].text, question);
        EXPECT_EQ(ui.calls()[0].title, "Generate Grids");
        EXPECT_EQ(ui.calls()[0].buttons, host::ui::Buttons::YesNoCancel);
        EXPECT_EQ(column(layer, "GRID_ID").size(), features) << int(answer);
        // Whatever the answer, the run has to close the edit session it opened; a session left
        // open would make the next run on the class fail.
        EXPECT_FALSE(layer->featureClass().as<IHostDataset>()->workspace()
                         .as<IHostWorkspaceEdit>()->isBeingEdited());
    }
}

TEST_F(GridRunTest, NoAtTheQuestionRestoresTheClassDeletionsIncluded) {
    auto package = gridLayer("Grid");
    auto shapes = shapefileGridLayer("grid");
    AddOldGrids(package);
    AddOldGrids(shapes);
    std::string dbf = folder.file("shapes/grid.dbf"), shp = folder.file("shapes/grid.shp");
    std::string dbfBefore = Bytes(dbf), shpBefore = Bytes(shp);
    for (const auto& layer : {package, shapes}) {
        auto settings = Settings(layer, 2, 3);
        // The run is asked to delete the old cells, so at the question both the deletions and one
        // new cell are pending. No has to undo both.
        settings->put_RemoveCurrentGrids(VARIANT_TRUE);
        pumps = 0;
        CancelAtFirstPump(settings);
        ui.answer(host::ui::Answer::No);
        Run(settings);
        EXPECT_EQ(Texts(column(layer, "GRID_ID")), (std::vector<std::string>{"OLD1", "OLD2"}));
    }
    // For the shapefile equal rows are not enough: the files themselves have to be the same bytes
    // as before, without leftover deleted records or changed headers.
    EXPECT_EQ(Bytes(dbf), dbfBefore);
    EXPECT_EQ(Bytes(shp), shpBefore);
}

TEST_F(GridRunTest, FailuresAreReportedAndChangeNothing) {
    auto layer = gridLayer("Grid");
    auto lines = builder.addLayer(frame, "data", "Lines", gdb::GeometryTypePolyline,
                                  gridFields(), {});
    // A line layer is refused and the earlier layer stays.
    auto settings = Settings(layer, 2, 3);
    EXPECT_NE(settings->putref_DestinationFeatureLayer(lines.get()), S_OK);
    // The error information is read straight after the refused call, because a later COM call may
    // replace it.
    auto info = host::com::errorInfo();
    EXPECT_EQ(info.number, PV_E_SYSTEM);
    EXPECT_EQ(info.source, "Tessaro_Set_DestinationFeatureLayer");
    EXPECT_EQ(info.description, "Not a polygon feature layer");
    ComPtr<IFeatureLayer> kept;
    settings->get_DestinationFeatureLayer(kept.put());
    EXPECT_TRUE(host::com::sameObject(kept.get(), layer.get()));

    struct Case {
        std::function<void(clsCreateGrids&)> change;
        std::string message;
    };
    // The Bstr returned here is a temporary that lives to the end of the statement using it, so
    // get() stays valid throughout the put call.
    auto text = [](const char* s) { return host::com::Bstr(s); };
    const std::vector<Case> cases{
        {[&](clsCreateGrids& s) { s.put_FieldNameRowNum(text("NOPE").get()); },
         "GenerateGrids - 4 - Could not find all the given field names in Grid." + CRLF +
             " - GRID_ID, NOPE, COL_NUM, PLOTSCALE"},
        {[&](clsCreateGrids& s) { s.put_FieldNameRowNum(text("GRID_ID").get()); },
         "GenerateGrids - 5 - Given field names are not of the correct type." + CRLF +
             "Grid ID field must be a Text field, all others must be numeric fields."},
        {[&](clsCreateGrids& s) { s.put_EndingCoordinateUR_X(1050); },
         "GenerateGrids - 13 - Error in CalculateRowColCounts: 4 - Grid width 100 exceeds range "
         "specified (1000 - 1050)"},
        {[&](clsCreateGrids& s) { s.put_MapScale(0); },
         "GenerateGrids - 13 - Error in CalculateRowColCounts: 1 - Overflow"},
        {[&](clsCreateGrids& s) { s.put_EndingCoordinateUR_X(1000 + 100 * 70000.0);
                                  // Each side gives 70000 cells, which is a valid count, but 70000
                                  // x 70000 is 4,900,000,000 and exceeds the 32-bit limit of
                                  // 2,147,483,647. The failure comes after the counting step,
                                  // hence 16 and not 13.
                                  s.put_EndingCoordinateUR_Y(2000 + 100 * 70000.0); },
         "GenerateGrids - 16 - Overflow"},
    };
    for (const auto& c : cases) {
        // Settings are new for each case, so one broken value does not reach the next. The layer
        // can be shared because every failed run has to leave it empty, which is checked below.
        auto s = Settings(layer, 2, 3);
        c.change(*s);
        ui.clear();
        Run(s);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(column(layer, "GRID_ID").empty());
    }

    // A layer of another name: the no-match message.
    auto other = gridLayer("Elsewhere");
    auto s = Settings(other, 2, 3);
    // The settings still hold the layer object, so its name can be read, but the search through
    // the map by that name finds nothing.
    frame->deleteLayer(other.as<IHostLayer>());
    ui.clear();
    Run(s);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"No match in the Map for layer 'Elsewhere'."});

    // Never set: the name cannot be read.
    ui.clear();
    Run(NewSettings());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"GenerateGrids - 2 - Object not set"});
}

// The GeoPackage removed during a run, before the run wrote to it: its first write fails and
// the run discards, and every later search of the class fails saying the file is missing.
TEST_F(GridRunTest, AGeoPackageRemovedDuringARunFailsClearlyAfterwards) {
    auto layer = gridLayer("Grid");
    const std::string path = folder.file("data.gpkg");
    // The first cell is empty, so the run pumps before it writes.
    builder.addLines(frame, "streets", "Streets", {{{1150, 2010}, {1160, 2090}}});
    auto settings = Settings(layer, 2, 3);
    settings->put_NoEmptyGrids(VARIANT_TRUE);
    host::com::Bstr streets("STREETS");
    settings->AddRequiredDataLayer(streets.get());
    ui.onProcessEvents([&] {
        // The file goes away at the first pump and not before the run, so the run has passed its
        // opening checks when the write fails.
        if (pumps++ == 0)
            fs::remove(path);
    });
    Run(settings);
    ASSERT_EQ(ui.messages().size(), 1u);
    // rfind with position 0 tests for a prefix. The text after the step number comes from the
    // storage and is not fixed here.
    EXPECT_EQ(ui.messages()[0].rfind("GenerateGrids - 18 - ", 0), 0u) << ui.messages()[0];
    EXPECT_FALSE(layer->featureClass()
                     .as<IHostDataset>()
                     ->workspace()
                     .as<IHostWorkspaceEdit>()
                     ->isBeingEdited());
    // The search is made twice because the first attempt must not leave anything behind, such as a
    // new empty file, that would change the answer to the second.
    for (int i = 0; i < 2; ++i) {
        std::string error;
        try {
            column(layer, "GRID_ID");
        } catch (const host::Error& e) {
            error = e.description();
        }
        EXPECT_EQ(error, "Could not open " + path + ": the file does not exist");
    }
}

TEST_F(GridRunTest, EditingTheRunDidNotStartIsLeftAlone) {
    auto layer = gridLayer("Grid");
    AddOldGrids(layer);
    auto edit = layer->featureClass().as<IHostDataset>()->workspace().as<IHostWorkspaceEdit>();
    // The session is opened by the test, standing for a user who is already editing. The run has
    // to refuse, and it may neither save nor discard that user's work.
    edit->startEditing(false);
    auto settings = Settings(layer, 2, 3);
    settings->put_RemoveCurrentGrids(VARIANT_TRUE);
    Run(settings);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("GenerateGrids - 7 - ", 0), 0u) << ui.messages()[0];
    EXPECT_TRUE(edit->isBeingEdited());
    // The removal was asked for, yet both old cells are still there: the refusal comes before
    // anything is deleted.
    EXPECT_EQ(Texts(column(layer, "GRID_ID")), (std::vector<std::string>{"OLD1", "OLD2"}));
    edit->stopEditing(false);
}

TEST_F(GridRunTest, EmptyCellsAreLeftOutWhenAskedFor) {
    auto layer = gridLayer("Grid");
    // One street crosses the cell of the second column, bottom row, only.
    builder.addLines(frame, "data", "Streets", {{{1150, 2010}, {1160, 2090}}});
    auto settings = Settings(layer, 2, 3);
    settings->put_NoEmptyGrids(VARIANT_TRUE);
    Run(settings);
    // Without a required layer nothing can count as content, so every cell is empty and none is
    // written.
    EXPECT_TRUE(column(layer, "GRID_ID").empty()) << "no required layer";

    host::com::Bstr streets("STREETS");
    settings->AddRequiredDataLayer(streets.get());
    Run(settings);
    // The street lies in x 1100 to 1200 and y 2000 to 2100, the second cell of the bottom row. It
    // keeps the identifier it has in the full grid, C2, although it is the only cell written. The
    // layer is found although its name was given in capitals.
    EXPECT_EQ(Texts(column(layer, "GRID_ID")), (std::vector<std::string>{"C2"}));
    EXPECT_TRUE(ui.calls().empty());
}

} // namespace
} // namespace kolt::testing
