// The call-stack report: location lines per level, one number-and-description block, the
// report window or the warning box at the top.
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolt::testing {
namespace {

// What the error-report window was handed, across tests: the extension keeps the first
// window it made.
struct Report {
    std::string text;
    bool modal = false;
};
std::vector<Report> g_reports;

class FakeReportWindow final
    : public host::com::ComObject<host::com::NoModule, IErrorReportWindow> {
public:
    // A report is begun by setText and completed by show, so the text has to come first: show
    // writes to the last record, and back() on an empty vector is undefined behaviour.
    void setText(const std::string& text) override { g_reports.push_back({text, false}); }
    void show(bool modal) override { g_reports.back().modal = modal; }
};

const std::string CRLF = "\r\n";

// The number is printed as a signed decimal: 13 gives "13", while a failure HRESULT, whose top bit
// is set, gets a minus sign. The leading CRLF makes a blank line after the location lines, which
// end in a CRLF of their own.
std::string Block(HRESULT number, const std::string& description) {
    return CRLF + "Error Number " + CRLF + "\t" + std::to_string(number) + CRLF + "Description" +
           CRLF + "\t" + description + CRLF + CRLF;
}

class ErrorHandlingTest : public ::testing::Test {
protected:
    // Both globals outlive a test. A flag left raised would make the next failure look as if its
    // block had been written already.
    void SetUp() override {
        g_reports.clear();
        g_bErrorFormatted = false;
    }
    // What an inner level's handler does with the failure it caught.
    static void PassOn(const std::string& location, const host::Error& e) {
        // False marks an inner level: HandleError is expected to raise again with the location put
        // in front of the description, instead of showing anything.
        HandleError(false, location, e.number(), e.source(), e.description());
    }
    static host::Error Failure() { return host::Error(PV_E_SYSTEM, "Lowest", "Disk full"); }

    host::testing::ScriptedUi ui;
    // Registers the fake for the life of the fixture. A test may still be served by a window from
    // an earlier test's factory, which works because the fake holds no state and writes to the
    // global list.
    host::com::ScopedFactory window{
        CLSID_ErrorReportWindow, "Test.ErrorReportWindow",
        [] { return host::ComPtr<IUnknown>(host::com::makeObject<FakeReportWindow>()); }};
};

// A level without a step number therefore ends its location with the space after the module name,
// as "Upper modC " does in the next test.
TEST_F(ErrorHandlingTest, LineTextNamesTheStepUnlessItIsZero) {
    EXPECT_EQ(ErrorLineText(12), "Line : 12");
    EXPECT_EQ(ErrorLineText(0), "");
}

TEST_F(ErrorHandlingTest, EachLevelAddsItsLineAndTheLowestTheBlock) {
    host::Error travelling = Failure();
    const std::vector<std::string> inner{"Lowest modA Line : 3", "Middle modB Line : 2",
                                         "Upper modC "};
    for (const std::string& location : inner) {
        try {
            PassOn(location, travelling);
            FAIL() << "an inner level must raise";
        } catch (const host::Error& e) {
            EXPECT_EQ(e.number(), PV_E_SYSTEM);
            EXPECT_EQ(e.source(), "Lowest");
            // The raised error carries the text gathered so far. Handing the first one to the next
            // level again would lose the lines in between.
            travelling = e;
        }
    }
    HandleError(true, "Top modD Line : 1", travelling.number(), travelling.source(),
                travelling.description(), ReportToWindow);

    ASSERT_EQ(g_reports.size(), 1u);
    // Levels report from the inside out and each puts its line on top, so the outermost comes
    // first and the failing one last. Four levels handle the failure, yet the block appears once.
    EXPECT_EQ(g_reports[0].text, "Record Call Stack Sequence - Bottom line is error line." + CRLF +
                                     CRLF + "\tTop modD Line : 1" + CRLF + "\tUpper modC " + CRLF +
                                     "\tMiddle modB Line : 2" + CRLF + "\tLowest modA Line : 3" +
                                     CRLF + Block(PV_E_SYSTEM, "Disk full"));
    EXPECT_TRUE(g_reports[0].modal);
    // The top level lowers the flag, so the next failure writes a block of its own.
    EXPECT_FALSE(g_bErrorFormatted);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(ErrorHandlingTest, TopLevelAloneReportsItsLocationAndTheBlock) {
    HandleError(true, "NewShapeFile modGeneralFunctions Line : 2", 13, "src", "Type mismatch",
                ReportToWindow);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].text, "Record Call Stack Sequence - Bottom line is error line." + CRLF +
                                     CRLF + "\tNewShapeFile modGeneralFunctions Line : 2" + CRLF +
                                     Block(13, "Type mismatch"));
}

TEST_F(ErrorHandlingTest, TheFurtherValuesCallersPassAsZeroChangeNothing) {
    HandleError(true, "NewShapeFile modGeneralFunctions Line : 2", 13, "src", "Type mismatch",
                ReportToWindow, 0, 0, 0, 0);
    try {
        // The first zero is the report mode, the other four are the further values. The mode shows
        // no effect here, because an inner level raises instead of reporting.
        HandleError(false, "Lowest modA Line : 3", 13, "src", "Type mismatch", 0, 0, 0, 0, 0);
        ADD_FAILURE() << "an inner level passes the failure on";
    } catch (const host::Error& e) {
        HandleError(true, "NewShapeFile modGeneralFunctions Line : 2", e.number(), e.source(),
                    e.description(), ReportToWindow, 0, 0, 0, 0);
    }
    ASSERT_EQ(g_reports.size(), 2u);
    const std::string head = "Record Call Stack Sequence - Bottom line is error line." + CRLF +
                             CRLF + "\tNewShapeFile modGeneralFunctions Line : 2" + CRLF;
    EXPECT_EQ(g_reports[0].text, head + Block(13, "Type mismatch"));
    EXPECT_EQ(g_reports[1].text,
              head + "\tLowest modA Line : 3" + CRLF + Block(13, "Type mismatch"));
}

TEST_F(ErrorHandlingTest, OtherModesBeepAndShowTheWarningBox) {
    HandleError(true, "Proc mod ", 5, "src", "Bad", 2);
    // The list keeps the order of the calls, so the indexes also prove that the beep comes before
    // the box.
    ASSERT_EQ(ui.calls().size(), 2u);
    EXPECT_EQ(ui.calls()[0].kind, "beep");
    const auto& box = ui.calls()[1];
    EXPECT_EQ(box.title, "Unexpected Program Error");
    EXPECT_EQ(box.icon, host::ui::Icon::Exclamation);
    EXPECT_EQ(box.text, "An error has occured in the application.   Record the call stack "
                        "sequence" +
                            CRLF + "and the description of the error." + CRLF + CRLF +
                            "Error Call Stack Sequence " + CRLF + "\tProc mod " + CRLF +
                            Block(5, "Bad"));
    EXPECT_TRUE(g_reports.empty());
}

// A chain whose failure the caller shows in its own box must not strip the block from the
// next, unrelated report.
TEST_F(ErrorHandlingTest, AChainShownInABoxLeavesTheNextReportWhole) {
    try {
        PassOn("CreateSeries frmMapSeriesWiz Line : 4", Failure());
    } catch (...) {
        // ShowError gets just a prefix and the step 7. The description it shows is that of the
        // exception in flight, so the call has to stand inside the handler.
        ShowError("cmdFinish_Click - ", 7);
    }
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "cmdFinish_Click - 7 - \tCreateSeries frmMapSeriesWiz Line : 4" +
                                    CRLF + Block(PV_E_SYSTEM, "Disk full"));

    // No top-level HandleError ended the chain above, so this call reveals whether the flag is
    // still raised from it.
    HandleError(true, "NewShapeFile modGeneralFunctions ", 9, "src", "Later failure",
                ReportToWindow);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].text.find(Block(9, "Later failure")), std::string::npos)
        << g_reports[0].text;
}

} // namespace
} // namespace kolt::testing
