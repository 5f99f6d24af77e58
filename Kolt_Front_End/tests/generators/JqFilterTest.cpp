// The output location filter over real folders and GeoPackage feature datasets, and the
// host's catalog save dialog that asks it.
#include "Kolt_Front_End/generators/JqFilter.h"
#include "Kolt_Front_End/tests/GeneratorFixture.h"
#include "host/framework/CatalogDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <fstream>

namespace kolt::testing {
namespace {

using host::ComPtr;
namespace fw = host::framework;

using JqFilterTest = GeneratorTest;

// Checks the output location filter in two ways, by asking it directly and through the save dialog
// with scripted choices, then works the real Qt dialog with callbacks in place of the filter.
// Showing, choosing and saving are separate questions: a folder is shown and can be saved into,
// yet cannot be chosen itself. The answers depend on files and datasets that really exist in the
// fixture's folder, so these are made before the filter is asked.
TEST_F(JqFilterTest, AdmitsFoldersAndFeatureDatasetsUnderNamesNotTaken) {
    auto filter = host::com::makeObject<JqFilter>();
    EXPECT_EQ(filter->name(), "Overlay filter");
    EXPECT_EQ(filter->description(), "Shapefile / Feature Class");
    // Three spellings of one category show that it is compared without regard to case.
    for (const char* category : {"Coverage", "COVERAGE", "coVerAge"})
        EXPECT_FALSE(filter->canDisplayObject(fw::makeCatalogObject(category, "/c", "c").get()));
    auto folderObject = fw::folderObject(folder.path());
    EXPECT_TRUE(filter->canDisplayObject(folderObject.get()));
    EXPECT_FALSE(filter->canChooseObject(folderObject.get()));

    // A folder holding only roads.dbf.
    std::ofstream(folder.file("roads.dbf")) << "x";
    // Two answers, because a refusal has two causes: the name is taken (exists is true), or the
    // place takes no output at all (both are false).
    struct Case {
        ComPtr<IHostCatalogObject> location;
        std::string name;
        bool allowed, exists;
    };
    // Creates the package whose dataset already holds "Grid", the name the dataset cases run into.
    datasetGridLayer("Grid", 0, 0, 1000, 1000);
    auto dataset = fw::featureDatasetObject(folder.file("data.gpkg"), "town");
    // In the folder, roads.dbf alone makes "roads" taken, with or without ".shp". In the dataset
    // case is ignored, so "GRID" and "grid" both meet "Grid". The package itself is refused even
    // for the free name "Index", since a class has to go into a dataset.
    const std::vector<Case> cases{
        {folderObject, "roads", false, true},
        {folderObject, "roads.shp", false, true},
        {folderObject, "roads.SHP", true, false}, // looks for roads.SHP.shp and its siblings
        {folderObject, "streets", true, false},
        {dataset, "GRID", false, true},
        {dataset, "grid", false, true},
        {dataset, "Index", true, false},
        {fw::packageObject(folder.file("data.gpkg")), "Index", false, false},
        {fw::makeCatalogObject("File Geodatabase", folder.file("x.gdb"), "x.gdb"), "a", false,
         false},
        {fw::makeCatalogObject("Coverage", folder.file("cov"), "cov"), "a", false, false},
    };
    for (const auto& c : cases) {
        auto answer = filter->canSaveObject(c.location.get(), c.name);
        EXPECT_EQ(answer.allowed, c.allowed) << c.location->fullName() << " " << c.name;
        EXPECT_EQ(answer.exists, c.exists) << c.location->fullName() << " " << c.name;
    }
    // Refusals are given only as answers; the filter shows no box for them.
    EXPECT_TRUE(ui.calls().empty());

    // A dataset that cannot be opened: its failure alone, and the name counts as free.
    auto broken = fw::featureDatasetObject(folder.file("none.gpkg"), "town");
    EXPECT_TRUE(filter->canSaveObject(broken.get(), "Grid").allowed);
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(JqFilterTest, TheSaveDialogEndsOnlyOnANameTheFilterAccepts) {
    auto dialog = fw::HostCatalogDialog::create();
    dialog->setObjectFilter(host::com::makeObject<JqFilter>());
    dialog->setTitle("Output feature class or shapefile");
    auto location = fw::folderObject(folder.path());
    // The folder is a valid place each time, so the name alone is refused: it leads out of the
    // folder, into a subfolder, or is empty.
    for (const char* refused : {"../grid", "sub/grid", "..", ""}) {
        // The answer is laid down before the dialog call that uses it up.
        ui.answerCatalog(host::ui::CatalogChoice{location, refused});
        EXPECT_FALSE(dialog->doModalSave(0)) << refused;
    }
    // No choice at all gives the same false as a refused name.
    ui.answerCatalog(std::nullopt);
    EXPECT_FALSE(dialog->doModalSave(0));
    ui.answerCatalog(host::ui::CatalogChoice{location, "grid"});
    ASSERT_TRUE(dialog->doModalSave(0));
    // Place and name are handed back separately, and the name stays as typed, without an extension
    // added.
    EXPECT_EQ(dialog->finalLocation()->fullName(), folder.path());
    EXPECT_EQ(dialog->name(), "grid");
    EXPECT_EQ(ui.calls().front().title, "Output feature class or shapefile");
}

TEST_F(JqFilterTest, TheRealDialogListsPackagesAndTheirFeatureDatasets) {
    datasetGridLayer("Grid", 0, 0, 1000, 1000);
    host::ui::CatalogSave request;
    request.title = "Where";
    std::vector<std::string> asked;
    // Everything may be shown, so what the tree lists is decided by the dialog and not by this
    // callback.
    request.canDisplay = [](IHostCatalogObject*) { return true; };
    request.canSave = [&](IHostCatalogObject* location, const std::string& name) {
        // Each question is noted, so the test can tell at the end how often the dialog asked.
        asked.push_back(location->category() + " " + name);
        return location->category() == fw::catalog::PersonalGeodatabaseFeatureDataset;
    };
    std::vector<std::string> listed;
    // runCatalogDialog returns only when the dialog is done, so the user's steps are queued
    // beforehand. The timer fires once the dialog's event loop runs, and the captured locals are
    // still alive then.
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* look = dialog->findChild<QLineEdit*>("txtLookIn");
        look->setText(QString::fromStdString(folder.path()));
        // Setting the text does not send this signal, so it is sent by hand to make the dialog go
        // to the folder.
        emit look->returnPressed();
        auto* tree = dialog->findChild<QTreeWidget*>("tvwCatalog");
        auto* root = tree->topLevelItem(0);
        // Looked up by its text, so the test does not depend on the order of entries in the
        // folder.
        QTreeWidgetItem* package = nullptr;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == "data.gpkg")
                package = root->child(i);
        ASSERT_TRUE(package);
        package->setExpanded(true);
        // Only the dataset is listed; the class "Grid" inside it does not appear beside it.
        ASSERT_EQ(package->childCount(), 1);
        // Column 1 holds the category, which is compared after the dialog has closed.
        listed.push_back(package->child(0)->text(1).toStdString());
        dialog->findChild<QLineEdit*>("txtName")->setText("Index");
        // The selected node supplies the location, so both it and the name are set before Save is
        // pressed.
        tree->setCurrentItem(package->child(0));
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text().contains("Save"))
                button->click();
    });
    auto choice = fw::runCatalogDialog(request, nullptr);
    EXPECT_EQ(listed, std::vector<std::string>{fw::catalog::PersonalGeodatabaseFeatureDataset});
    ASSERT_TRUE(choice);
    // A dataset's full name is the package path, a slash and the dataset's name.
    EXPECT_EQ(choice->location->fullName(), folder.file("data.gpkg") + "/town");
    EXPECT_EQ(choice->name, "Index");
    // One press of Save leads to one question; merely selecting the dataset asks nothing.
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
} // namespace kolt::testing
