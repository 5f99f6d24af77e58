// The export dialog and its run: names and paths, the registry values, the exporter list,
// the openers, and scripted runs over the sample book.
#include "Kolt_Front_End/tests/FrontEndFixture.h"
#include "Kolt_Front_End/tests/output/OutputFakes.h"
#include "Kolt_Front_End/tests/output/OutputFixture.h"

#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/output/frmExport.h"
#include "Kolt_Front_End/output/frmExportPropDlg.h"
#include "Kolt_Front_End/output/frmPrint.h"
#include "host/com/Bstr.h"
#include "host/com/Variant.h"
#include "host/framework/ExportPropertyPages.h"
#include "host/framework/Handles.h"
#include "host/output/Install.h"
#include "host/output/testing/FakePrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace kolt::testing {
namespace {

using host::ComPtr;
using host::com::Variant;
namespace fs = std::filesystem;

// The getter hands its date back through an out parameter, so the tests that compare a single page
// with Today or NeverOutput go through this small wrapper. The local starts at zero, which gives a
// fixed result even if the getter writes nothing.
DATE LastOutputted(IOruMapPage* page) {
    DATE d = 0;
    page->get_LastOutputted(&d);
    return d;
}

// The dialog is built on its own here, without the panel or a running host. The two name helpers
// need neither, and the path check is reached through the export button because it is the first
// thing the run does.
TEST(ExportNames, RootFolderAndPathCheck) {
    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    fs::create_directories(folder.file("maps.v2"));
    // No frame takes this form over, so the test owns it and deletes it at the end.
    auto* dialog = new frmExport;
    // The root name runs from the last separator to the first dot after it, so
    // "/maps/book.final.jpg" gives "book" and the dot in "/a/b.c/page" does not count. The folder
    // keeps its closing separator, and both slash and backslash count as one. A bare file name has
    // an empty folder, a bare folder an empty root name.
    struct Case {
        std::string path, root, folder;
    } names[] = {
        {"/maps/book.final.jpg", "book", "/maps/"},
        {"book.pdf", "book", ""},
        {"", "", ""},
        {"/maps/", "", "/maps/"},
        {"C:\\maps\\book.png", "book", "C:\\maps\\"},
        {"/a/b.c/page", "page", "/a/b.c/"},
    };
    for (const Case& c : names) {
        EXPECT_EQ(dialog->GetRootNameFromPath(c.path), c.root) << c.path;
        EXPECT_EQ(dialog->GetPathFromPathAndFilename(c.path), c.folder) << c.path;
    }
    // The path check, through the run's first step: invalid paths stop with the box.
    struct Check {
        // A valid path needs a folder that exists and a file name with exactly one dot. That is
        // why "book" and "book.final.pdf" both fail, while the dot in the folder name "maps.v2"
        // does no harm.
        std::string path;
        bool valid;
    } checks[] = {
        {folder.file("book.pdf"), true},
        {folder.file("maps.v2/book.pdf"), true}, // a dotted folder is ordinary here
        {folder.file("book"), false},
        {folder.file("book.final.pdf"), false},
        {folder.file("missing/book.pdf"), false},
        {"book.pdf", false},
        {"/book.pdf", false}, // no folder part
    };
    for (const Check& c : checks) {
        // Each round must start without messages, since the assertion below counts exactly one box
        // per path. A valid path gives one too, with another text, because the run then fails for
        // want of an application.
        ui.clear();
        dialog->txtFilename->setText(QString::fromStdString(c.path));
        dialog->cmdExport_Click(); // a valid path goes on and fails without an application
        ASSERT_EQ(ui.messages().size(), 1u) << c.path;
        // Both sides are truth values: the box with this text must appear exactly when the path is
        // invalid. A valid path that drew this text fails just as an invalid one that got past the
        // check.
        EXPECT_EQ(ui.messages()[0] == "You have not typed in a valid path!!!", !c.valid) << c.path;
    }
    delete dialog;
}

// A page name becomes part of a file name, so two pages must never share one, or the second export
// would overwrite the first. The percent sign is escaped as well: "a/b" becomes "a%2Fb", and a
// page really called "a%2Fb" becomes "a%252Fb". Names made up of just one or two dots are escaped
// because they mean folders to the file system, while "..a" is an ordinary name and stays.
TEST(ExportNames, DistinctPageNamesGiveDistinctFileNamesThatFit) {
    // Names without "%", separators or control characters keep today's file name.
    struct Case {
        std::string name, part;
    } cases[] = {
        {"A1", "A1"},      {"a/b", "a%2Fb"},     {"a\\b", "a%5Cb"},
        {"a_b", "a_b"},    {"a%2Fb", "a%252Fb"}, {"50%", "50%25"},
        {"x\ty", "x%09y"}, {"x\ny", "x%0Ay"},    {"x\x7fy", "x%7Fy"},
        {"..", "%2E%2E"},  {".", "%2E"},         {"__", "__"},
        {"_", "_"},        {"..a", "..a"},       {"Größe \"1\" <a:b>", "Größe \"1\" <a:b>"}};
    // A set drops duplicates, so its size equals the number of cases only if no two names were
    // mapped to the same part.
    std::set<std::string> parts;
    for (const Case& c : cases) {
        // These names are short, so passing the surrounding path must not change the result. The
        // set below is filled from the call without it.
        EXPECT_EQ(FileNamePart(c.name, "/out/book_", ".png"), c.part) << c.name;
        parts.insert(FileNamePart(c.name));
    }
    EXPECT_EQ(parts.size(), std::size(cases));

    // Too long for the file system with the root and extension: cut, ending in a part that
    // keeps it apart from the other long names and from every whole one.
    const std::string root = "/out/book_"; // "book_" and ".png" take 9 of the 255 bytes
    // Each "ä" takes two bytes in UTF-8, so 200 of them make 400 bytes and have to be cut. With
    // "a" in front every sequence moves by one byte, so in one of the two cases the plain cut
    // would fall inside a character.
    auto umlauts = [](const std::string& head) {
        std::string s = head;
        for (int i = 0; i < 200; ++i)
            s += "ä";
        return s;
    };
    // The limit counts bytes of the single file name. With "book_" and ".png" taking 9, a name of
    // 246 bytes just fits and 247 is cut; with "book_" and "_12.ps" taking 11, the border is 244.
    // A slash grows to three bytes when escaped, so the slash cases with no, one and two leading
    // letters put the cut at each position within an escape. The flag says whether the name should
    // come through uncut.
    struct Long {
        std::string name, before, after;
        bool whole;
    } longs[] = {{std::string(246, 'x'), root, ".png", true},
                 {std::string(247, 'x'), root, ".png", false},
                 {std::string(246, 'x') + "y", root, ".png", false},
                 {std::string(300, 'x') + "1", root, ".png", false},
                 {std::string(300, 'x') + "2", root, ".png", false},
                 // escapes and UTF-8 sequences at every offset of the cut
                 {std::string(200, '/'), root, ".png", false},
                 {"z" + std::string(200, '/'), root, ".png", false},
                 {"zz" + std::string(200, '/'), root, ".png", false},
                 {umlauts(""), root, ".png", false},
                 {umlauts("a"), root, ".png", false},
                 // print to file: "book_" and "_12.ps" beside it
                 {std::string(244, 'p'), "/print/book_", "_12.ps", true},
                 {std::string(245, 'p'), "/print/book_", "_12.ps", false},
                 // only the file's own name counts, not its folders
                 {std::string(249, 'q'), "/" + std::string(300, 'f') + "/b_", ".png", true},
                 {std::string(253, 'r'), "/out/", ".b/book", true}};
    std::set<std::string> longParts;
    for (const Long& c : longs) {
        std::string part = FileNamePart(c.name, c.before, c.after);
        longParts.insert(part);
        // Puts together the one path component that the part ends up in: what follows the last
        // slash before it, the part, and what precedes the first slash after it. With ".b/book"
        // behind the part just ".b" counts, so 253 bytes and 2 more still fit. Without a slash in
        // the tail the search gives npos, and the whole tail is taken.
        std::string own =
            c.before.substr(c.before.rfind('/') + 1) + part + c.after.substr(0, c.after.find('/'));
        EXPECT_LE(own.size(), 255u) << c.name;
        if (c.whole) {
            // A name that fits must come out as it does without any surroundings, so the path
            // matters only once the limit is passed.
            EXPECT_EQ(part, FileNamePart(c.name)) << c.name;
            continue;
        }
        // The mark at the end of a cut name is 18 bytes long. Without this assertion a shorter
        // part would make the unsigned subtraction below wrap around.
        ASSERT_GE(part.size(), 18u) << c.name;
        std::string head = part.substr(0, part.size() - 18);
        // The cut may step back by at most two bytes from the limit, which is what it takes to
        // avoid splitting a three-byte escape or a two-byte character. The full name is therefore
        // 253 to 255 bytes long.
        EXPECT_GT(own.size(), 255u - 3) << c.name; // cut no shorter than it must be
        // Escaping turns a "%" in a page name into "%25", so "%~" cannot arise from a name that is
        // kept whole. This is what separates cut names from uncut ones.
        EXPECT_EQ(part.substr(part.size() - 18, 2), "%~") << c.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(FileNamePart(c.name).rfind(head, 0), 0u) << c.name; // the escaped name's start
        // Converting an incomplete UTF-8 sequence to a QString puts a replacement character in its
        // place, so the text comes back unchanged only if the cut fell between characters.
        EXPECT_EQ(QString::fromStdString(head).toStdString(), head) << c.name; // whole UTF-8
        // The name must depend on nothing but the arguments. Exporting the same page again then
        // replaces its earlier file, and other tests can work out the name a run will use.
        EXPECT_EQ(part, FileNamePart(c.name, c.before, c.after)) << c.name; // same name, same file
    }
    EXPECT_EQ(longParts.size(), std::size(longs));
}

// The type numbers are those of the Windows registry: 1 is text, 3 binary, 4 a 32-bit number and 7
// a list of texts. The last argument of a read is the default, which comes back for a missing key,
// a missing value, a value of another type and a text that is too long.
TEST(ExportRegistry, ReadsAndWritesEachTypeOnlyInAnExistingKey) {
    host::testing::ScriptedUi ui;
    auto* dialog = new frmExport;
    const std::string key = "Software\\Test\\Values";
    // A missing key: every read gives its default, writes create nothing.
    EXPECT_EQ(dialog->GetRegistryValue(HKEY_CURRENT_USER, key, "T", 1, "dflt").toText(), "dflt");
    // Without the key the type is not looked at: even 9 just gives the default and raises no
    // error.
    EXPECT_EQ(dialog->GetRegistryValue(HKEY_CURRENT_USER, key, "T", 9, 5).toInt32(), 5);
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "T", 1, "x");
    EXPECT_FALSE(host::registry::Key::open(HKEY_CURRENT_USER, key));

    // The key has to be created outside the dialog, since its writes never make one. The handle
    // returned here is a temporary and closes at the end of the statement; the key stays.
    ASSERT_TRUE(host::registry::Key::create(HKEY_CURRENT_USER, key));
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Text", 1, "C:\\out");
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "List", 7, "one");
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Number", 4, 1234567);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Bytes", 3, Variant::bytes(bytes));
    // A type that cannot be written is passed over without an error, and no value appears. The
    // check on "Other" below relies on this.
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Other", 9, "ignored");
    // These two texts mark the border of the read: 1023 characters come back whole, while one more
    // gives the default and not a shortened text.
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Long", 1, std::string(1024, 'a'));
    dialog->SetRegistryValue(HKEY_CURRENT_USER, key, "Fits", 1, std::string(1023, 'b'));

    {
        // The inner scope closes this handle before the count of open handles is checked at the
        // end.
        auto stored = host::registry::Key::open(HKEY_CURRENT_USER, key);
        EXPECT_EQ(stored->value("List")->type, REG_MULTI_SZ);
        EXPECT_FALSE(stored->value("Other"));
    }
    auto read = [&](const char* name, std::int16_t type) {
        return dialog->GetRegistryValue(HKEY_CURRENT_USER, key, name, type, "default");
    };
    EXPECT_EQ(read("Text", 1).toText(), "C:\\out");
    EXPECT_EQ(read("Number", 4).toInt32(), 1234567);
    // A binary read returns the whole 4096-byte buffer and not the three bytes stored, so a caller
    // cannot learn the stored length from the size of the result.
    auto buffer = read("Bytes", 3).toBytes();
    ASSERT_EQ(buffer.size(), 4096u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(read("Fits", 1).toText(), std::string(1023, 'b'));
    EXPECT_EQ(read("Long", 1).toText(), "default"); // longer than the buffer
    EXPECT_EQ(read("Missing", 1).toText(), "default");
    EXPECT_EQ(read("Number", 1).toText(), "default"); // a value of another type
    EXPECT_EQ(read("Text", 4).toText(), "default");
    // On an existing key an unsupported type is an error of the caller and is thrown, unlike a
    // mismatch between type and value, which gives the default. The failure line is reached only
    // if nothing was thrown.
    try {
        read("Text", 2);
        ADD_FAILURE() << "type 2 read";
    } catch (const host::Error& e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), "Unsupported value type");
        EXPECT_EQ(e.source(), "");
    }
    // Covers all the paths above, including the read that threw: each must have closed the key it
    // opened.
    EXPECT_EQ(host::registry::openHandleCount(), 0u);
    delete dialog;
}

// The sample book in a running host, with a fake exporter on top of the host's own.
class ExportRun : public MapBookTest {
protected:
    // The host's exporters and the fake are registered before the host starts. Tests can still add
    // further setups afterwards, as long as they do so before opening the dialog, which builds its
    // list at that moment.
    void SetUp() override {
        MapBookTest::SetUp();
        host::output::registerExporters();
        fakes.add(FakeExporterSetup{});
        StartHost();
    }
    // Forms are deleted late, so the pending deletions run first, while the host and the panel are
    // still there. The fakes kept for inspection are let go after the base class has closed the
    // host, and the registration is undone last.
    void TearDown() override {
        FlushDeletes();
        frmExportPropDlg::UnloadInstance();
        MapBookTest::TearDown();
        fakes.made.clear();
        host::output::unregisterExporters();
    }

    // Opens the export dialog for the material through the panel.
    frmExport* Open(IOruMapSeries* series, ComPtr<IUnknown> material) {
        panel().ShowExporterDialog(host->application(), series, material);
        EXPECT_FALSE(material);
        return dynamic_cast<frmExport*>(panel().ExportFrame()->form());
    }
    // Selects by the start of the entry's text, so "PNG" finds the entry whatever its file pattern
    // is. Changing the index makes the dialog switch exporter and extension as a user's choice
    // would. If nothing matches, the selection stays as it was.
    void Choose(frmExport* dialog, const std::string& exporter) {
        for (int i = 0; i < dialog->cboSaveAsType->count(); ++i)
            if (dialog->cboSaveAsType->itemText(i).toStdString().rfind(exporter, 0) == 0)
                dialog->cboSaveAsType->setCurrentIndex(i);
    }
    // Opening a dialog makes new exporter objects, so this is the fake made last and must be asked
    // for after Open. With a second fake registered it is the one added later, which the tests
    // with a broken exporter use.
    FakeExporter& Fake() { return *fakes.made.back(); }
    // Lists the pages that were finished, in the order of the run and without their folder. A page
    // that was started and then dropped does not appear.
    std::vector<std::string> FakeFiles() {
        std::vector<std::string> names;
        for (auto& f : Fake().finishedFiles)
            names.push_back(fs::path(f).filename().string());
        return names;
    }

    // Holds the setups to register and, in its list of made exporters, keeps each fake alive after
    // its dialog has gone, so that its calls can be read after the run.
    FakeExporters fakes;
};

// The material decides what can be chosen: none means the whole series, with all pages or a list;
// a book allows all pages only; a single page allows just the current page, which is then already
// checked.
TEST_F(ExportRun, OpenersSetTheRangeChoicesByMaterial) {
    StoreAndReopen({SeriesSetup{}});
    auto series = firstSeries();
    struct Case {
        const char* what;
        ComPtr<IUnknown> material;
        bool all, current, pages, currentChecked;
    } cases[] = {
        {"series", nullptr, true, false, true, false},
        {"book", ComPtr<IUnknown>(book().get()), true, false, false, false},
        {"page", ComPtr<IUnknown>(model::Page(series.get(), 1).get()), false, true, false, true},
    };
    for (Case& c : cases) {
        auto* dialog = Open(series.get(), c.material);
        ASSERT_TRUE(dialog) << c.what;
        EXPECT_TRUE(panel().ExportFrame()->visible());
        EXPECT_EQ(dialog->optAll->isEnabled(), c.all) << c.what;
        EXPECT_EQ(dialog->optCurrentPage->isEnabled(), c.current) << c.what;
        EXPECT_EQ(dialog->optPages->isEnabled(), c.pages) << c.what;
        EXPECT_EQ(dialog->txtPages->isEnabled(), c.pages) << c.what;
        EXPECT_EQ(dialog->optCurrentPage->isChecked(), c.currentChecked) << c.what;
        EXPECT_TRUE(dialog->chkDisabled->isChecked());
        // The material ends up in one of two members according to its kind. For a series both stay
        // empty.
        EXPECT_EQ(bool(dialog->aRazIdoZure), std::string(c.what) == "book");
        EXPECT_EQ(bool(dialog->aOruMapPage), std::string(c.what) == "page");
        dialog->cmdCancel_Click();
        EXPECT_FALSE(panel().ExportFrame()->visible());
        // Cancelling hides the frame at once but leaves the form's deletion pending. Running it
        // here keeps one round's form from lasting into the next.
        FlushDeletes();
    }
    EXPECT_TRUE(ui.messages().empty());
}

// The priority doubles as the key of the exporter list, and the list runs from high to low. The
// added exporter at 450 has an empty filter, so it takes its place among the keys but offers
// nothing to choose: eight keys, seven entries.
TEST_F(ExportRun, ExportersInPriorityOrderTheRememberedOneSelected) {
    StoreAndReopen({SeriesSetup{}});
    FakeExporterSetup unfiltered;
    unfiltered.name = "Unfiltered";
    unfiltered.filter = "";
    unfiltered.priority = 450;
    fakes.add(unfiltered);
    auto* dialog = Open(firstSeries().get(), nullptr);
    // The fake (900) first, then the host's six by priority; one without a filter is listed
    // but has no entry.
    std::vector<std::string> keys = dialog->ExporterKeys();
    EXPECT_EQ(keys, (std::vector<std::string>{"900", "600", "500", "450", "400", "300", "200",
                                              "100"}));
    ASSERT_EQ(dialog->cboSaveAsType->count(), 7);
    EXPECT_EQ(dialog->cboSaveAsType->itemText(0).toStdString(), "Fake file (*.fke)");
    // Each entry carries its exporter's key as item data. Because of the exporter without an
    // entry, positions in the box and in the key list do not match, so the data is the link
    // between them.
    EXPECT_EQ(dialog->cboSaveAsType->itemData(1).toInt(), 600);
    EXPECT_EQ(dialog->cboSaveAsType->currentIndex(), 0); // nothing remembered
    // Settings are restored from the registry before anything else is asked of the exporter.
    EXPECT_EQ(fakes.made.front()->calls.front(),
              "restore Software\\VEXO\\Export\\ExportObjectsParams");
    // No working folder: the separator, then the document's root name.
    EXPECT_EQ(dialog->txtFilename->text().toStdString(), "/book.fke");
    dialog->cmdCancel_Click();
    FlushDeletes();

    // The dialog reads these values while it opens, so they must be in place first. The extension
    // follows the remembered exporter, and the name changes from "/book.fke" to "book.png" in the
    // working folder.
    auto key = host::registry::Key::create(HKEY_CURRENT_USER, ExportDlgKey);
    key->setText("LastExporter", "PNG");
    key->setText("WorkingDirectory", folder.path());
    dialog = Open(firstSeries().get(), nullptr);
    EXPECT_EQ(dialog->cboSaveAsType->currentText().toStdString().substr(0, 3), "PNG");
    EXPECT_EQ(dialog->txtFilename->text().toStdString(), folder.path() + "/book.png");
    EXPECT_EQ(dialog->Extension(), ".png");
    // Typing another extension changes the root name only.
    dialog->txtFilename->setText(QString::fromStdString(folder.path() + "/atlas.jpg"));
    EXPECT_EQ(dialog->RootName(), "atlas");
    EXPECT_EQ(dialog->Extension(), ".png");
    dialog->cmdCancel_Click();
}

// The file dialog is answered from the script, so each answer has to be queued before the click
// that asks for it.
TEST_F(ExportRun, BrowseProposesTheNameAndTakesTheChosenPath) {
    StoreAndReopen({SeriesSetup{}});
    auto* dialog = Open(firstSeries().get(), nullptr);
    Choose(dialog, "PNG");
    ui.answerFile(host::ui::FileChoice{folder.path() + "/chosen.jpg", 6});
    dialog->cmdBrowse_Click();
    const auto save = ui.calls().back();
    EXPECT_EQ(save.kind, "save");
    EXPECT_EQ(save.title, "Export");
    EXPECT_EQ(save.text, "book.png"); // the proposed name: root name and extension
    EXPECT_TRUE(panel().ExportFrame()->visible());
    // The file type picked in the dialog is not read back.
    EXPECT_EQ(dialog->txtFilename->text().toStdString(), folder.path() + "/chosen.jpg");
    EXPECT_EQ(dialog->RootName(), "chosen");
    EXPECT_EQ(dialog->Extension(), ".png");
    // Cancelled: the name stays.
    ui.answerFile(std::nullopt);
    dialog->cmdBrowse_Click();
    EXPECT_EQ(dialog->txtFilename->text().toStdString(), folder.path() + "/chosen.jpg");
    EXPECT_TRUE(panel().ExportFrame()->visible());
    dialog->cmdCancel_Click();
}

// The second fake keeps the default priority of 900 and so asks for a key that is already taken.
// Adding it fails, which ends the opening with a single box and leaves the frame hidden.
TEST_F(ExportRun, SamePriorityTwiceOrNoFilterFailsTheOpening) {
    StoreAndReopen({SeriesSetup{}});
    FakeExporterSetup twin;
    twin.name = "Twin";
    fakes.add(twin); // 900 again
    auto* dialog = Open(firstSeries().get(), nullptr);
    EXPECT_FALSE(panel().ExportFrame()->visible());
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0], "ShowExporterDialog - 2 - This key is already associated with "
                                "an element of this collection");
    ASSERT_TRUE(dialog); // made and given to the frame, not shown
}

// Page numbers in the list count from one and are exported in the order typed: "3,2,1-1" gives C1,
// B1, A1. With disabled pages skipped, "2-3" names B1 and C1 but leaves C1 alone, as B1 is
// disabled.
TEST_F(ExportRun, SeriesPagesGetTheirFilesAndDates) {
    StoreAndReopen({Named({"A1", "B1", "C1"}, {true, false, true})});
    auto series = firstSeries();
    struct Case {
        const char* what;
        bool all;
        std::string pages;
        bool skipDisabled;
        std::vector<std::string> files;
        std::vector<bool> stamped;
    } cases[] = {
        {"all, enabled only", true, "", true, {"book_A1.fke", "book_C1.fke"}, {true, false, true}},
        {"all", true, "", false, {"book_A1.fke", "book_B1.fke", "book_C1.fke"}, {true, true, true}},
        {"list", false, "3,2,1-1", false, {"book_C1.fke", "book_B1.fke", "book_A1.fke"},
         {true, true, true}},
        {"list, enabled only", false, "2-3", true, {"book_C1.fke"}, {false, false, true}},
    };
    for (Case& c : cases) {
        // The rounds share one series, so the dates of the round before must go, or a page left
        // out now would still look exported.
        ResetDates(series.get());
        auto* dialog = Open(series.get(), nullptr);
        QPointer<frmExport> alive(dialog);
        dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
        dialog->optAll->setChecked(c.all);
        dialog->optPages->setChecked(!c.all);
        dialog->txtPages->setText(QString::fromStdString(c.pages));
        dialog->chkDisabled->setChecked(c.skipDisabled);
        dialog->cmdExport_Click();
        EXPECT_TRUE(ui.messages().empty()) << c.what;
        EXPECT_EQ(FakeFiles(), c.files) << c.what;
        // The closing call must come once all pages are through, so it has to be the last one the
        // exporter saw.
        EXPECT_EQ(Fake().calls.back(), "finishAll") << c.what;
        auto dates = Dates(series.get());
        for (std::size_t i = 0; i < dates.size(); ++i)
            EXPECT_EQ(dates[i], c.stamped[i] ? Today : NeverOutput) << c.what << " page " << i;
        EXPECT_FALSE(panel().ExportFrame()->visible()) << c.what;
        // A completed run hides the frame and leaves the form to be deleted later. The guarded
        // pointer turns null only once that deletion has run.
        FlushDeletes();
        EXPECT_FALSE(alive) << c.what;
    }
    EXPECT_TRUE(document()->activeView().as<IHostPageLayout>());
}

// The box for skipping disabled pages is checked when the dialog opens, yet a page that was picked
// itself is exported all the same. In a book the files also carry the series' position, counted
// from zero, so pages of the same name in two series stay apart.
TEST_F(ExportRun, OnePageWhateverItsSwitchAndABookOfTwoSeries) {
    StoreAndReopen({Named({"A1", "B1"}, {true, false}), Named({"C1"})});
    auto series = firstSeries();
    auto page = model::Page(series.get(), 1); // disabled
    auto* dialog = Open(series.get(), ComPtr<IUnknown>(page.get()));
    dialog->txtFilename->setText(QString::fromStdString(folder.file("one.fke")));
    dialog->cmdExport_Click();
    EXPECT_EQ(FakeFiles(), (std::vector<std::string>{"one_B1.fke"}));
    EXPECT_EQ(LastOutputted(page.get()), Today);
    FlushDeletes();

    dialog = Open(nullptr, ComPtr<IUnknown>(book().get()));
    dialog->txtFilename->setText(QString::fromStdString(folder.file("atlas.fke")));
    std::vector<std::string> status;
    // The label can be seen only while the run lets messages through. The form is looked up anew
    // at each pump, and a text is noted once however many pumps it stays up.
    ui.onProcessEvents([&] {
        if (auto* d = dynamic_cast<frmExport*>(panel().ExportFrame()->form()))
            if (!d->lblStatus->text().isEmpty() &&
                (status.empty() || status.back() != d->lblStatus->text().toStdString()))
                status.push_back(d->lblStatus->text().toStdString());
    });
    dialog->cmdExport_Click();
    // The handler refers to locals of this test, so it is taken out as soon as the run is over.
    ui.onProcessEvents({});
    EXPECT_EQ(FakeFiles(), (std::vector<std::string>{"atlas_series_0_A1.fke",
                                                     "atlas_series_1_C1.fke"}));
    EXPECT_EQ(status, (std::vector<std::string>{"Exporting to atlas_series_0_A1.fke",
                                                "Exporting to atlas_series_1_C1.fke"}));
    EXPECT_TRUE(ui.messages().empty());
}

// The series with the effects has just one page, and that one is disabled, so it yields no file.
// The flags must rise all the same, which shows that they follow the series' settings and not the
// pages drawn.
TEST_F(ExportRun, TheRunRaisesThePageEffectFlagsOfEachSeriesEvenWithoutPages) {
    SeriesSetup effects;
    effects.pages = {"A1"};
    effects.enabled = {false};
    effects.clipData = 2;
    effects.rotateFrame = true;
    effects.labelNeighbors = true;
    StoreAndReopen({Named({"B1"}), effects});
    // These are globals that outlast a run. Lowering them first makes sure that a raised flag
    // comes from the run below.
    g_bClipApplied = g_bRotationApplied = g_bLabelsApplied = false;
    auto* dialog = Open(nullptr, ComPtr<IUnknown>(book().get()));
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
    dialog->cmdExport_Click();
    EXPECT_EQ(FakeFiles(), (std::vector<std::string>{"book_series_0_B1.fke"}));
    EXPECT_TRUE(g_bClipApplied);
    EXPECT_TRUE(g_bRotationApplied);
    EXPECT_TRUE(g_bLabelsApplied);
}

// Choosing the page list and leaving it blank selects no page. The run ends there without a box
// and without closing the form, so the user can fill in the list.
TEST_F(ExportRun, AnEmptyPageListEndsQuietlyWithTheDialogOpen) {
    StoreAndReopen({SeriesSetup{}});
    auto* dialog = Open(firstSeries().get(), nullptr);
    QPointer<frmExport> alive(dialog);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
    dialog->optPages->setChecked(true);
    dialog->cmdExport_Click();
    // Runs pending deletions, so that the form being alive afterwards means it was never marked
    // for deletion.
    FlushDeletes();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(panel().ExportFrame()->visible());
    EXPECT_TRUE(FakeFiles().empty());
    EXPECT_TRUE(ui.messages().empty());
    dialog->cmdCancel_Click();
}

// One value exists beforehand and one does not. The run replaces the exporter's name but leaves
// the missing folder value missing, in line with the rule that the dialog writes only where
// something is already stored.
TEST_F(ExportRun, RealPngFilesAndTheRegistryWrittenBackWhereValuesExist) {
    const std::string longName(300, 'L');
    StoreAndReopen({Named({"A1", "a/b", "a_b", "a\\b", longName})});
    auto key = host::registry::Key::create(HKEY_CURRENT_USER, ExportDlgKey);
    key->setText("LastExporter", "PDF");
    auto* dialog = Open(firstSeries().get(), nullptr);
    Choose(dialog, "PNG");
    // The resolution belongs to the exporter now selected, so it is set after the choice. At 20
    // dots per inch the pages stay small.
    dialog->CurrentExporter()->setResolution(20);
    std::string out = folder.file("out");
    fs::create_directories(out);
    dialog->txtFilename->setText(QString::fromStdString(out + "/book.png"));
    dialog->cmdExport_Click();
    EXPECT_TRUE(ui.messages().empty());
    // The slash in a page name stays inside the folder; names that only differ there get
    // files of their own, and a name too long for one is cut to fit.
    std::string cut = "book_" + FileNamePart(longName, out + "/book_", ".png") + ".png";
    EXPECT_LE(cut.size(), 255u);
    for (const std::string& name :
         {std::string("book_A1.png"), std::string("book_a%2Fb.png"), std::string("book_a_b.png"),
          std::string("book_a%5Cb.png"), cut}) {
        std::ifstream file(out + "/" + name, std::ios::binary);
        // Bytes two to four of a PNG file spell "PNG". The array starts zeroed, so a missing or
        // empty file fails the comparison.
        char magic[4] = {};
        file.read(magic, 4);
        EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
    }
    // Exactly one entry for each page: no helper file was left behind, and no slash in a name made
    // a folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 5);
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(LastOutputted(model::Page(firstSeries().get(), i).get()), Today) << i;
    EXPECT_EQ(key->text("LastExporter"), "PNG");
    EXPECT_FALSE(key->text("WorkingDirectory")); // never created
    EXPECT_EQ(document()->pageLayout()->page()->units(), host::geometry::unitInches);
}

TEST_F(ExportRun, APngPageThatCannotBePutInPlaceStopsTheRunAsWhenWrittenOneByOne) {
    StoreAndReopen({Named({"A1", "B1", "C1", "D1"})});
    auto series = firstSeries();
    ResetDates(series.get());
    std::string out = folder.file("out");
    // A folder where B1's file belongs: the pages before it are written and stamped, it and
    // the pages after it (drawn meanwhile) leave nothing.
    fs::create_directories(out + "/book_B1.png/inside");
    auto* dialog = Open(series.get(), nullptr);
    QPointer<frmExport> alive(dialog);
    Choose(dialog, "PNG");
    dialog->CurrentExporter()->setResolution(20);
    dialog->txtFilename->setText(QString::fromStdString(out + "/book.png"));
    dialog->cmdExport_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    // The box starts with the routine and error number, and its text must name the file concerned,
    // so the user can tell which page stopped the run.
    EXPECT_EQ(ui.messages()[0].rfind("cmdExport_Click - 10 - ", 0), 0u) << ui.messages()[0];
    EXPECT_NE(ui.messages()[0].find(out + "/book_B1.png"), std::string::npos) << ui.messages()[0];
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The "book_B1.png" in this list is the folder from above, as the next check confirms. C1 and
    // D1 must not appear under any name, finished or temporary.
    EXPECT_EQ(names, (std::vector<std::string>{"book_A1.png", "book_B1.png"}));
    EXPECT_TRUE(fs::is_directory(out + "/book_B1.png"));
    EXPECT_EQ(Dates(series.get()), (std::vector<DATE>{Today, NeverOutput, NeverOutput, NeverOutput}));
    // Pages drawn ahead of the failed one hold drawing contexts of their own, and these must be
    // released on the error path too.
    EXPECT_TRUE(host::output::liveDeviceContexts().empty());
    FlushDeletes();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(panel().ExportFrame()->visible());
    dialog->cmdCancel_Click();
}

TEST_F(ExportRun, FailedPagesAreNeitherWrittenNorStamped) {
    StoreAndReopen({Named({"A1", "B1"})});
    auto series = firstSeries();
    // A series whose frame is gone: each page's drawing fails with its box.
    std::string name = "Gone";
    // The setter takes the address of a BSTR. The wrapper owns the string and must outlive the
    // call; the raw pointer is merely borrowed and is not freed here.
    host::com::Bstr b(name);
    BSTR raw = b.get();
    model::Query<IOruMapSeriesProps>(series.get())->put_DataFrameName(&raw);
    ResetDates(series.get());
    auto* dialog = Open(series.get(), nullptr);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
    dialog->cmdExport_Click();
    // Two boxes for two pages: a page that cannot be drawn does not end the run, and the next one
    // is still tried.
    EXPECT_EQ(ui.messages(), (std::vector<std::string>(2, "Could not find map in DrawPage routine!!!")));
    EXPECT_TRUE(FakeFiles().empty());
    EXPECT_EQ(Dates(series.get()), (std::vector<DATE>(2, NeverOutput)));
}

TEST_F(ExportRun, AFailureWhileDrawingDropsTheJobAndKeepsTheDialog) {
    StoreAndReopen({Named({"A1", "B1"})});
    FakeExporterSetup broken;
    broken.name = "Broken";
    broken.filter = "Broken (*.brk)|*.brk";
    // At 950 this exporter comes before the fake at 900. Nothing is remembered in the registry, so
    // the first entry is selected on opening and no choice is needed.
    broken.priority = 950;
    broken.brokenStart = true;
    fakes.add(broken);
    ResetDates(firstSeries().get());
    auto* dialog = Open(firstSeries().get(), nullptr);
    QPointer<frmExport> alive(dialog);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.brk")));
    dialog->cmdExport_Click();
    // One box for two pages: unlike a missing frame, an error while drawing starts ends the whole
    // run at the first page.
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("cmdExport_Click - 10 - ", 0), 0u) << ui.messages()[0];
    auto& calls = Fake().calls;
    // The exporter must have been told to clean up while its job was still open, and never to
    // finish it, or a half-drawn page would count as a file.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "cleanup open job"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "finish"), calls.end());
    EXPECT_TRUE(host::output::liveDeviceContexts().empty());
    EXPECT_EQ(Dates(firstSeries().get()), (std::vector<DATE>(2, NeverOutput)));
    FlushDeletes();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(panel().ExportFrame()->visible());
    dialog->cmdCancel_Click();
}

// Setting up the exporter fails for each page with a box of its own, and the run moves on. Since
// it reaches its end, the form closes as after a success, though there are no files and no dates.
TEST_F(ExportRun, APageTheExporterCannotBeSetUpForIsSkipped) {
    StoreAndReopen({Named({"A1", "B1"})});
    FakeExporterSetup refusing;
    refusing.name = "Refusing";
    refusing.filter = "Refusing (*.ref)|*.ref";
    refusing.priority = 950;
    refusing.refuseBounds = true;
    fakes.add(refusing);
    ResetDates(firstSeries().get());
    auto* dialog = Open(firstSeries().get(), nullptr);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.ref")));
    dialog->cmdExport_Click();
    EXPECT_EQ(ui.messages(), (std::vector<std::string>(2, "SetupToExport - 7 - Bad bounds")));
    EXPECT_TRUE(FakeFiles().empty());
    EXPECT_EQ(Dates(firstSeries().get()), (std::vector<DATE>(2, NeverOutput)));
    EXPECT_FALSE(panel().ExportFrame()->visible()); // the run itself completed
}

TEST_F(ExportRun, ButtonsDoNothingWhileTheRunLetsMessagesThrough) {
    StoreAndReopen({SeriesSetup{}});
    auto* dialog = Open(firstSeries().get(), nullptr);
    QPointer<frmExport> alive(dialog);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
    int pumps = 0;
    // Both buttons are pressed again at each pump, and pending deletions are run there too. If
    // Cancel took effect, the form would be deleted beneath its own running click; if Export did,
    // a second run would start inside the first. The pointer is checked since the form can be gone
    // by a later pump.
    ui.onProcessEvents([&] {
        ++pumps;
        if (alive) {
            alive->cmdCancel_Click();
            alive->cmdExport_Click();
        }
        FlushDeletes();
    });
    dialog->cmdExport_Click();
    ui.onProcessEvents({});
    EXPECT_GT(pumps, 0);
    EXPECT_EQ(FakeFiles().size(), 3u); // one run, complete
    FlushDeletes();
    EXPECT_FALSE(alive);
}

// Viewing another page changes the same layout that the run draws from. Each page must therefore
// be put back in place after messages were let through and before it is drawn.
TEST_F(ExportRun, EveryFileShowsItsOwnPageWhateverIsViewedWhileTheRunLetsMessagesThrough) {
    StoreAndReopen({SeriesSetup{}});
    auto series = firstSeries();
    ShowNeighbours(series.get());
    ResetDates(series.get());
    auto* dialog = Open(series.get(), nullptr);
    Choose(dialog, "PNG");
    dialog->CurrentExporter()->setResolution(20);
    std::string out = folder.file("out");
    fs::create_directories(out);
    dialog->txtFilename->setText(QString::fromStdString(out + "/book.png"));
    {
        // The inner scope limits the scripted user and the pump handler to the run, so neither
        // acts while the files are checked.
        RealDialogs person;
        // As a double-click on C1 in the panel does, at every pass of the run's pumps.
        AtEveryPump viewC1([&] {
            ViewPage(host->application(), series.get(), 2);
            ShowPageSpecificAnnotation(host->application(), 3);
        });
        dialog->cmdExport_Click();
        // The handler must have run more often than there are pages, or the views of C1 might not
        // have come between all of them.
        EXPECT_GT(viewC1.count, 3);
        EXPECT_TRUE(person.boxes.empty()) << person.boxes.front();
    }
    for (const char* name : {"A1", "B1", "C1"}) {
        // Two points of each picture, left and right of the tile, are enough to tell which page
        // was drawn. If the view of C1 had leaked into the run, the files for A1 or B1 would show
        // C1.
        host::output::testing::RasterFile png(out + "/book_" + name + ".png");
        ASSERT_TRUE(png.ok()) << name;
        EXPECT_EQ(TileShown(png.at(LeftOfTile, 6.25, 11, 20), png.at(RightOfTile, 6.25, 11, 20)),
                  name);
    }
    for (DATE d : Dates(series.get()))
        EXPECT_NE(d, NeverOutput);
}

// The panel has one frame for both dialogs, so opening the print dialog during an export takes the
// place of the running form. At its end the run must neither hide the frame nor touch the
// newcomer, and its own form must still go, whether the run succeeds or fails.
TEST_F(ExportRun, ADialogOpenedWhileTheRunLetsMessagesThroughStaysAndTheRunsFormGoes) {
    StoreAndReopen({Named({"A1", "B1"})});
    auto series = firstSeries();
    host->application().as<IHostApplicationOutput>()->setPrinter(
        host::com::makeObject<host::output::testing::FakePrinter>());
    std::string out = folder.file("out");
    // A folder where B1's file belongs makes the second run fail with its box.
    fs::create_directories(out + "/failing/book_B1.png");
    for (const char* run : {"through", "failing"}) {
        QPointer<frmExport> exporting(Open(series.get(), nullptr));
        Choose(exporting, "PNG");
        exporting->CurrentExporter()->setResolution(10);
        exporting->txtFilename->setText(QString::fromStdString(out + "/" + run + "/book.png"));
        // For the second round the folder is already there from the blocked file name, and
        // creating it again does nothing.
        fs::create_directories(out + "/" + run);
        QPointer<frmPrint> printing;
        {
            RealDialogs person;
            // "Print Series..." from the panel while the export lets messages through.
            AtEveryPump panelMenu([&] {
                // The print dialog is opened at the first pump and not again, or later pumps would
                // keep replacing it with new ones.
                if (printing)
                    return;
                ComPtr<IUnknown> theSeries;
                panel().ShowPrinterDialog(host->application(), series.get(), theSeries);
                printing = dynamic_cast<frmPrint*>(panel().ExportFrame()->form());
            });
            exporting->cmdExport_Click();
            EXPECT_EQ(person.boxes.size(), std::string(run) == "failing" ? 1u : 0u) << run;
        }
        FlushDeletes();
        // After a failure the form normally stays open for another try. Here it has lost its place
        // in the frame, so it has to go in both rounds.
        EXPECT_FALSE(exporting) << run;
        ASSERT_TRUE(printing) << run;
        EXPECT_EQ(panel().ExportFrame()->form(), printing.data()) << run;
        EXPECT_TRUE(panel().ExportFrame()->visible()) << run;
        printing->cmdCancel_Click();
        FlushDeletes();
    }
}

// The two displays start with different ratios, 4 for the layout and 2 for the data frame. After
// the run both have 4: what is restored is the layout's ratio, and the frame receives it as well.
TEST_F(ExportRun, RatiosAreSetForThePagesAndTheLayoutsRestoredAfter) {
    StoreAndReopen({Named({"A1"})});
    auto layoutQuality = document()->pageLayout().as<IHostActiveView>()->screenDisplay().as<IHostOutputQuality>();
    auto frameQuality = detail().as<IHostActiveView>()->screenDisplay().as<IHostOutputQuality>();
    ASSERT_TRUE(layoutQuality && frameQuality);
    layoutQuality->setResampleRatio(4);
    frameQuality->setResampleRatio(2);
    fakes.made.clear();
    auto* dialog = Open(firstSeries().get(), nullptr);
    dialog->txtFilename->setText(QString::fromStdString(folder.file("book.fke")));
    int seen = 0;
    // Each pump overwrites the value, so what remains is the ratio at the last one.
    ui.onProcessEvents([&] { seen = frameQuality->resampleRatio(); });
    dialog->cmdExport_Click();
    ui.onProcessEvents({});
    EXPECT_EQ(seen, 4); // the last pump is the restore
    EXPECT_EQ(layoutQuality->resampleRatio(), 4);
    EXPECT_EQ(frameQuality->resampleRatio(), 4);

    // ConvertToPixels: a size of the active view's device frame at the exporter's dpi.
    auto* other = Open(firstSeries().get(), nullptr);
    auto transform = document()->activeView()->screenDisplay()->displayTransform();
    auto frame = transform->deviceFrame();
    // Screen pixels are scaled by the ratio of the two resolutions. As an example, a frame 960
    // pixels wide at 96 dots per inch becomes 3000 pixels at 300.
    double factor = Fake().resolution() / transform->resolution();
    EXPECT_DOUBLE_EQ(other->ConvertToPixels("Width", &Fake()), (frame.right - frame.left) * factor);
    EXPECT_DOUBLE_EQ(other->ConvertToPixels("Height", &Fake()), (frame.bottom - frame.top) * factor);
    // Any dimension other than width and height has no size to convert and gives zero.
    EXPECT_EQ(other->ConvertToPixels("Depth", &Fake()), 0);
    other->cmdCancel_Click();
}

TEST_F(ExportRun, OptionsOkKeepsCancelRestoresAndAFormatChangeRefreshesTheEntry) {
    // Property pages are registered apart from the exporters, and the options dialog needs one to
    // show. The last line of the test takes them back.
    host::framework::registerExportPropertyPages();
    StoreAndReopen({SeriesSetup{}});
    auto* dialog = Open(firstSeries().get(), nullptr);
    Choose(dialog, "EPS");
    auto exporter = dialog->CurrentExporter();
    dialog->txtFilename->setText(QString::fromStdString(folder.path() + "/atlas.eps"));
    std::int32_t pageWindow = 0;
    // The options dialog blocks until it is closed, so the answer is queued first and runs inside
    // the click at the end. It reaches the page through its window handle, changes both fields and
    // leaves by one of the two buttons. The handle is kept outside to check later that the window
    // has gone.
    auto edit = [&](int dpi, int format, bool ok) {
        ui.answerModal([&, dpi, format, ok](QWidget* w) {
            auto* d = dynamic_cast<frmExportPropDlg*>(w);
            EXPECT_EQ(d->windowTitle().toStdString(), "EPS Export Properties");
            pageWindow = d->PageWindow();
            QWidget* page = host::framework::widget(pageWindow);
            EXPECT_EQ(page->parentWidget(), d);
            page->findChild<QSpinBox*>("resolution")->setValue(dpi);
            page->findChild<QComboBox*>("format")->setCurrentIndex(format);
            if (ok)
                d->cmdOK_Click();
            else
                d->cmdCancel_Click();
            return ok ? 1 : 0;
        });
        dialog->cmdOptions_Click();
    };
    // OK keeps 150 and the second format. The new format changes the entry's text and the
    // extension from ".eps" to ".ps", while the folder and the root name "atlas" stay.
    edit(150, 1, true);
    EXPECT_EQ(exporter->resolution(), 150);
    EXPECT_EQ(dialog->cboSaveAsType->currentText().toStdString(), "PostScript (*.ps)");
    EXPECT_EQ(dialog->txtFilename->text().toStdString(), folder.path() + "/atlas.ps");
    // Each exporter stores its settings in a subkey named after it, and OK writes them there at
    // once.
    auto stored = host::registry::Key::open(
        HKEY_CURRENT_USER, std::string(ExportObjectsParamsKey) + "\\EPS");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->number("Resolution"), 150u);
    // The page's window went with the dialog.
    auto live = host::framework::liveWindowHandles();
    EXPECT_EQ(std::find(live.begin(), live.end(), pageWindow), live.end());

    // Cancel reads the exporter's settings back from the registry, so the 150 stored by OK returns
    // in place of 600, and the format stays PostScript.
    edit(600, 0, false);
    EXPECT_EQ(exporter->resolution(), 150); // what the registry holds
    EXPECT_EQ(dialog->cboSaveAsType->currentText().toStdString(), "PostScript (*.ps)");

    // Closed by its title bar: as Cancel.
    ui.answerModal([&](QWidget* w) {
        QWidget* page = host::framework::widget(dynamic_cast<frmExportPropDlg*>(w)->PageWindow());
        page->findChild<QSpinBox*>("resolution")->setValue(72);
        // Hides the window without pressing either button, which leaves the restoring to the code
        // behind the options button.
        w->hide();
        return -1;
    });
    dialog->cmdOptions_Click();
    EXPECT_EQ(exporter->resolution(), 150);
    EXPECT_TRUE(ui.messages().empty());

    // The fake exporter has no property page: the box, and the dialog goes on.
    Choose(dialog, "Fake");
    // No modal answer is queued, because the options dialog never gets as far as being shown. The
    // error is reported in a box and the export dialog can still be used.
    dialog->cmdOptions_Click();
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].rfind("cmdOptions_Click - 0 - ", 0), 0u) << ui.messages()[0];
    dialog->cmdCancel_Click();
    host::framework::unregisterExportPropertyPages();
}

} // namespace
} // namespace kolt::testing
