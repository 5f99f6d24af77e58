// The series index file: every distinct street name with the pages it lies on.
#include "Kolt_Front_End/tests/FrontEndFixture.h"

#include "Kolt_Front_End/series/frmCreateIndex.h"
#include "host/geometry/Geometry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>
#include <sstream>

namespace kolt::testing {
namespace {

using host::ComPtr;

// The street lines are laid out against pages that are 100 units wide and run from left to right,
// so the x range of a line gives its pages: 10 to 290 lies on A1, B1 and C1, and 850 to 860 on I1.
class SeriesIndexTest : public MapBookTest {
protected:
    void SetUp() override {
        MapBookTest::SetUp();
        extraContent = [](host::testing::DocumentBuilder& b, const ComPtr<IHostDataFrame>& f) {
            using host::testing::DocumentBuilder;
            auto line = [](double x0, double x1, double y, const char* name) {
                return host::testing::FeatureSpec{DocumentBuilder::polyline({{x0, y}, {x1, y}}),
                                                  {host::com::Variant(name)}};
            };
            // The three spellings of Main must stay separate entries, the three Elm features must
            // merge into one, and the empty name must leave no entry. Lanes gives the dialog a
            // field that is not text and has to be left out.
            b.addLayer(f, "streets", "Streets", 3, {{"Name", 4, 30}, {"Lanes", 1, 0}},
                       {line(10, 290, 20, "Main St"), line(10, 40, 30, "Main"),
                        line(150, 160, 40, "MAIN ST"), line(250, 260, 50, "Oak"),
                        line(120, 130, 60, ""), line(20, 30, 70, "A-$$$$-B"),
                        line(150, 160, 80, "Elm"), line(850, 860, 80, "Elm"),
                        line(950, 960, 80, "Elm")});
        };
    }
    void Open() {
        StartHost();
        SeriesSetup setup;
        setup.pages = {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "I1", "J1"};
        setup.startNumber = 5; // ignored by the number labels
        StoreAndReopen({setup});
        ui.clear();
    }
    // Runs the dialog: mode 0 labels, 1 numbers with the offset typed.
    void Index(int mode, const std::string& offset, const std::string& path,
               std::function<void(frmCreateIndex&)> before = {}) {
        // Both answers are queued before the menu click at the end, because that click runs the
        // dialog. The Browse click inside the dialog takes the file answer.
        ui.answerFile(host::ui::FileChoice{path, 1});
        ui.answerModal([=](QWidget* w) {
            auto* d = dynamic_cast<frmCreateIndex*>(w);
            EXPECT_TRUE(d);
            EXPECT_EQ(d->cmbLayer->count(), 1) << "the index layer is left out";
            EXPECT_EQ(d->cmbLayer->currentText().toStdString(), "Streets");
            EXPECT_EQ(d->cmbFieldName->count(), 1) << "text fields only";
            EXPECT_FALSE(d->cmdOK->isEnabled()) << "no output file yet";
            d->cmdBrowse->click();
            d->optIndex[mode]->click();
            EXPECT_EQ(d->txtPageNumber->isEnabled(), mode == 1);
            d->txtPageNumber->setText(QString::fromStdString(offset));
            d->txtPageNumber_KeyUp();
            // The hook runs when the dialog is ready for OK, so a test can spoil one choice just
            // before the click.
            if (before)
                before(*d);
            d->cmdOK->click();
            return 0;
        });
        panel().mnuSeries_Click(18);
    }
    // Binary mode keeps the carriage returns that the golden texts contain. A file that cannot be
    // opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SeriesIndexTest, GoldenFilesInLabelAndNumberMode) {
    Open();
    std::string path = folder.file("index.txt");
    Index(0, "0", path);
    // The order is that of whole lines compared byte by byte: a capital A sorts before a small
    // one, and "Main St:" precedes "Main:" because a blank is less than a colon.
    EXPECT_EQ(Read(path), "A-$$$$-B: A1\r\n"
                          "Elm: B1, I1, J1\r\n"
                          "MAIN ST: B1\r\n"
                          "Main St: A1, B1, C1\r\n"
                          "Main: A1\r\n"
                          "Oak: C1\r\n");
    Index(1, "0", path);
    EXPECT_EQ(Read(path), "A-$$$$-B: 1\r\n"
                          "Elm: 2, 9, 10\r\n"
                          "MAIN ST: 2\r\n"
                          "Main St: 1, 2, 3\r\n"
                          "Main: 1\r\n"
                          "Oak: 3\r\n");
    struct Offset {
        const char* typed;
        const char* elm;
    };
    // Elm lies on pages 2, 9 and 10, and the offset is added to each. Halves round to the even
    // number, so 2.5 adds 2 and 3.5 adds 4; text that is no number adds 0.
    for (Offset o : {Offset{"4", "Elm: 6, 13, 14\r\n"}, Offset{"2.5", "Elm: 4, 11, 12\r\n"},
                     Offset{"3.5", "Elm: 6, 13, 14\r\n"}, Offset{"x", "Elm: 2, 9, 10\r\n"}}) {
        Index(1, o.typed, path);
        EXPECT_NE(Read(path).find(o.elm), std::string::npos) << o.typed << "\n" << Read(path);
    }
    auto progress = host->application()->statusBar()->progressBar();
    EXPECT_FALSE(progress->visible());
    EXPECT_EQ(progress->position(), 10);
    EXPECT_EQ(ui.screenPointer(), 0);
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
}

TEST_F(SeriesIndexTest, NoFieldOrAnUnwritableFileWritesNothing) {
    Open();
    std::string path = folder.file("kept.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // dialog runs.
    std::ofstream(path) << "kept";
    Index(0, "0", path, [](frmCreateIndex& d) { d.cmbFieldName->clear(); });
    EXPECT_EQ(Read(path), "kept");
    EXPECT_EQ(ui.messages(), std::vector<std::string>{"You did not pick a field to index!!!"});
    ui.clear();
    Index(0, "0", folder.path() + "/missing/index.txt");
    ASSERT_EQ(ui.messages().size(), 1u);
    // A position of 0 from rfind means that the message starts with this text; the rest is not
    // compared.
    EXPECT_EQ(ui.messages()[0].rfind("cmdOK_Click - 7 - The index file ", 0), 0u)
        << ui.messages()[0];
    EXPECT_EQ(ui.screenPointer(), 0);
}

} // namespace
} // namespace kolt::testing
