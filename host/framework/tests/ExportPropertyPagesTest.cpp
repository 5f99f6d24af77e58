// The exporters' property pages: one per exporter in the page category, found by class and
// programmatic identifier, editing its exporter through its widget.
#include "host/com/Runtime.h"
#include "host/framework/ExportPropertyPages.h"
#include "host/framework/Handles.h"
#include "host/output/Output.h"
#include "host/output/PropertyPage.h"
#include "host/output/codes.h"

#include <QComboBox>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using host::ComPtr;

// Gathers the objects of the page category in the order the category gives them; a null from next
// ends the walk.
std::vector<ComPtr<IHostPropertyPage>> pages() {
    auto category = host::com::create<IHostCategoryObjects>(CLSID_HostCategoryObjects);
    category->setCategory(host::com::newUid(host::output::CATID_HostExportPropertyPages).get());
    std::vector<ComPtr<IHostPropertyPage>> found;
    while (auto object = category->next())
        found.push_back(object.as<IHostPropertyPage>());
    return found;
}

TEST(ExportPropertyPages, OnePageAppliesToEachExporterAndEditsIt) {
    host::framework::registerExportPropertyPages();
    host::framework::registerExportPropertyPages(); // again: still one of each
    auto all = pages();
    ASSERT_EQ(all.size(), 6u);
    ComPtr<IHostExporter> exporters[] = {
        host::output::createPdfExporter(), host::output::createPostScriptExporter(),
        host::output::createSvgExporter(), host::output::createPngExporter(),
        host::output::createJpegExporter(), host::output::createTiffExporter()};
    for (auto& exporter : exporters) {
        // Counts the pages that claim this exporter: zero would leave it without a page, and two
        // would make the choice ambiguous.
        int applying = 0;
        for (auto& page : all)
            if (page->applies(exporter.get())) {
                ++applying;
                auto progId =
                    host::com::progIdFromClsid(page.as<IHostClassIdSource>()->classId()->guid());
                ASSERT_TRUE(progId);
                // rfind starting at 0 can match only at the front, so this is a prefix test.
                EXPECT_EQ(progId->rfind("Plotvane.", 0), 0u);
                EXPECT_NE(progId->find("PropertyPage"), std::string::npos);
            }
        EXPECT_EQ(applying, 1) << exporter->name();
    }
    // A page asked about no exporter answers false.
    EXPECT_FALSE(all[0]->applies(nullptr));

    // The JPEG page: resolution and quality go into the exporter.
    auto jpeg = exporters[4];
    for (auto& page : all)
        if (page->applies(jpeg.get())) {
            // Binds the page to the exporter before its window is read, so the edits below have a
            // target.
            page->setObject(jpeg.get());
            QWidget* window = host::framework::widget(page->hWnd());
            ASSERT_TRUE(window);
            auto* quality = window->findChild<QSpinBox*>("quality");
            ASSERT_TRUE(quality);
            EXPECT_EQ(quality->value(), 90);
            // Edits write through at once: the exporter is read back right after them, with no
            // apply step between.
            quality->setValue(40);
            window->findChild<QSpinBox*>("resolution")->setValue(72);
            EXPECT_EQ(jpeg.as<IHostExporterOptions>()->optionValue(host::output::setting::quality), 40);
            EXPECT_EQ(jpeg->resolution(), 72);
            // The JPEG page offers no choice of format.
            EXPECT_FALSE(window->findChild<QComboBox*>("format"));
            // Ends the binding before the pages are released below.
            page->setObject(nullptr);
        }
    all.clear(); // a window nobody took in goes with its page
    // No handle may outlive the pages, although the test took the window from one of them.
    EXPECT_TRUE(host::framework::liveWindowHandles().empty());
    // The registration would otherwise last beyond this test; afterwards the category has to be
    // empty.
    host::framework::unregisterExportPropertyPages();
    EXPECT_TRUE(pages().empty());
}

} // namespace
