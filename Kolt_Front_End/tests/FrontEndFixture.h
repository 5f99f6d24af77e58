// The extension running in a host application made by the test, on a small document made
// by code: a detail frame "Detail" over a row of three 100 m tiles "A1", "B1", "C1" (layer
// "Tiles", field "PageName"), shown on a letter layout that is the active view.
//
// The extension's classes come from the test program itself (registered in-process under
// their own identifiers), so a test can look at the module data; the model's classes come
// from the built model library.
#pragma once

#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Runtime.h"
#include "host/framework/HostApplication.h"
#include "host/framework/ScriptedUi.h"
#include "host/framework/testing/ScriptedHostDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kolt::testing {

// The library's classes registered in-process for as long as this lives.
class InProcessClasses {
public:
    InProcessClasses();
    ~InProcessClasses();

private:
    std::vector<std::unique_ptr<host::com::ScopedFactory>> factories_;
};

// Series options a test may set before the series joins the book.
struct SeriesSetup {
    std::vector<std::string> pages{"A1", "B1", "C1"};
    std::vector<bool> enabled; // default all enabled
    std::int32_t startNumber = 1;
    std::int32_t clipData = 0;
    bool rotateFrame = false;
    double rotation = 0; // every page's PageRotation
    bool labelNeighbors = false;
    bool enableSeries = true;
};

// A series of these pages (all enabled unless said otherwise) with the other defaults.
inline SeriesSetup Named(std::vector<std::string> pages, std::vector<bool> enabled = {}) {
    SeriesSetup setup;
    setup.pages = std::move(pages);
    setup.enabled = std::move(enabled);
    return setup;
}

class MapBookTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The sample document written to a file (the host opens it).
    virtual std::string WriteDocument();
    // Starts the host and opens the sample document.
    void StartHost();
    host::ComPtr<IOruMapSeries> MakeSeries(const SeriesSetup& setup);
    // Adds the series to the running extension's book, saves the document and opens it
    // again, so the tree is built from the stored book.
    void StoreAndReopen(const std::vector<SeriesSetup>& series);

    host::ComPtr<IHostDocument> document() const { return host->document(); }
    host::ComPtr<IHostDataFrame> detail() const;
    host::ComPtr<_RazIdoZureExt> extension() const;
    host::ComPtr<IRazIdoZure> book() const;
    host::ComPtr<IOruMapSeries> firstSeries() const;
    frmMapSeries& panel() const;
    host::forms::KeyedTree& tree() const;
    // Layout elements named exactly name.
    std::vector<host::ComPtr<IHostElement>> layoutElementsNamed(const std::string& name) const;
    double rotationOf(const host::ComPtr<IHostDataFrame>& frame) const;

    // Runs on the sample document before it is written, to add what a test needs.
    std::function<void(host::testing::DocumentBuilder&, const host::ComPtr<IHostDataFrame>&)>
        extraContent;

    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    std::string samplePath; // the sample document without a book
    std::unique_ptr<InProcessClasses> classes;
    std::unique_ptr<host::framework::HostApplication> host;
};

} // namespace kolt::testing
