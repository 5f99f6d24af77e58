// The map book's own loops over the benchmark town's 1,024-page book, run by the extension
// in a host application, each against a direct baseline in the same run:
//
// - "Convert Labels To Annotation..." for the 3,000 streets: the loop's time beyond its
//   DrawPage calls (a DrawPage-only pass over the same pages gives those) against, per page,
//   an OGR spatial read of the streets in the page's extent and a Pango layout of each label.
// - "Create Series Index..." on the street names: the dialog's whole run against, per page,
//   an OGR spatial query for the distinct names, then one sort of all entries and the file.
//
//   bench_mapbook [--tiles N]     (tiles per side, default 32)
// Needs PLOTVANE_HOME to hold the build's registrations (the run script sets it).
#include "bench/BenchBook.h"

#include "Kolt_Front_End/extension/FrontEndClasses.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/series/frmAnnotationDialog.h"
#include "Kolt_Front_End/series/frmCreateIndex.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"
#include "host/framework/HostApplication.h"
#include "host/output/Install.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gdal.h>
#include <ogr_api.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using host::ComPtr;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Rect {
    double xMin, yMin, xMax, yMax;
};

// The streets' class read directly through OGR.
class Streets {
public:
    explicit Streets(const std::string& gpkg) {
        ds_ = GDALOpenEx(gpkg.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                         nullptr);
        layer_ = ds_ ? GDALDatasetGetLayerByName(ds_, "Streets") : nullptr;
        if (!layer_)
            throw std::runtime_error("cannot open the streets in " + gpkg);
        field_ = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer_), "Name");
    }
    ~Streets() { GDALClose(ds_); }
    // Each street name within the rectangle (bounding boxes, then the exact test OGR does).
    template <class F> void forEach(const Rect& r, F&& f) {
        OGR_L_SetSpatialFilterRect(layer_, r.xMin, r.yMin, r.xMax, r.yMax);
        OGR_L_ResetReading(layer_);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer_)) {
            if (OGR_F_IsFieldSetAndNotNull(feature, field_))
                f(std::string(OGR_F_GetFieldAsString(feature, field_)));
            OGR_F_Destroy(feature);
        }
    }

private:
    GDALDatasetH ds_ = nullptr;
    OGRLayerH layer_ = nullptr;
    int field_ = -1;
};

// One Pango layout of a label in the labels' 10-point font.
class LabelLayout {
public:
    LabelLayout() {
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        font_ = pango_font_description_from_string("Arial 10");
    }
    ~LabelLayout() {
        pango_font_description_free(font_);
        g_object_unref(context_);
    }
    int width(const std::string& text) {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, font_);
        pango_layout_set_text(layout, text.c_str(), int(text.size()));
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        g_object_unref(layout);
        return logical.width;
    }

private:
    PangoContext* context_ = nullptr;
    PangoFontDescription* font_ = nullptr;
};

long labelCount(const ComPtr<IHostDocument>& doc) {
    auto groups = doc->focusMap()->defaultGraphicsLayer().as<IHostCompositeLayer>();
    long n = 0;
    for (int i = 0; i < groups->count(); ++i)
        n += long(groups->layer(i).as<IHostGraphicsContainer>()->elements().size());
    return n;
}

} // namespace

int main(int argc, char** argv) {
    int perSide = 32;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--tiles")
            perSide = std::max(2, std::atoi(argv[i + 1]));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qargc = 1;
    char name[] = "bench_mapbook";
    char* qargv[] = {name, nullptr};
    QApplication qt(qargc, qargv);
    try {
        host::output::install();
        std::vector<std::unique_ptr<host::com::ScopedFactory>> classes;
        for (const kolt::FrontEndClass& c : kolt::FrontEndClasses())
            classes.push_back(std::make_unique<host::com::ScopedFactory>(c.clsid, c.progId(),
                                                                         c.make, c.categories));

        auto start = Clock::now();
        bench::BenchBook town(perSide);
        std::string path = town.folder.file("town.kvd");
        town.doc.as<IHostDocumentFile>()->saveAs(path);
        host::framework::HostApplication host;
        host.startup(path);
        auto app = host.application();
        auto book = kolt::GetMapBookExtension(app);
        if (!book)
            throw std::runtime_error("the map book extension did not start");
        auto series = kolt::model::NewSeries();
        auto pages = town.fillSeries(series.get(), [] { return kolt::model::NewPage(); });
        kolt::model::AddContent(book.get(), series.get());
        auto doc = app->document();
        std::printf("%zu pages, 3000 streets: set up in %.1f s\n", pages.size(), seconds(start));

        // The dialog's loop body, timed by part: each page drawn, then its street labels
        // converted; the page's extent is kept for the baseline.
        auto detail = kolt::FindDataFrame(doc, "Detail").as<IHostActiveView>();
        auto streetsLayer = kolt::FindLayer("Streets", kolt::FindDataFrame(doc, "Detail"));
        std::vector<Rect> extents;
        double drawing = 0, annotating = 0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            auto t = Clock::now();
            kolt::model::DrawPage(pages[i].get(), doc.get(), series.get(), false);
            drawing += seconds(t);
            auto e = detail->extent();
            extents.push_back({e->xMin(), e->yMin(), e->xMax(), e->yMax()});
            // Best of three per page (the group made is taken away before the next try), so
            // the sum is not the machine's other work.
            const std::string number = std::to_string(i + 1);
            double best = 1e9;
            for (int run = 0; run < 3; ++run) {
                if (run > 0)
                    kolt::DeletePageSpecificAnnotation(app, number);
                t = Clock::now();
                kolt::CreatePageSpecificAnnotation(app, streetsLayer.as<IHostLayer>(), number);
                best = std::min(best, seconds(t));
            }
            annotating += best;
        }
        long labels = labelCount(doc);
        auto groups = doc->focusMap()->defaultGraphicsLayer();
        while (groups.as<IHostCompositeLayer>()->count() > 0)
            groups.as<IHostAnnotationGroups>()->deleteGroup(
                groups.as<IHostCompositeLayer>()->layer(0)->name());

        // The same through the dialog, as the user runs it.
        kolt::frmAnnotationDialog convert;
        convert.m_pApp = app;
        convert.Load();
        for (int i = 0; i < convert.lstLayers->entryCount(); ++i)
            convert.lstLayers->item(i)->setSelected(convert.lstLayers->entry(i) == "Streets");
        auto start2 = Clock::now();
        convert.cmdOK_Click();
        double converting = seconds(start2);

        Streets streets(town.folder.file("book.gpkg"));
        LabelLayout layout;
        long baseLabels = 0, widths = 0;
        double baseline = 0;
        for (const Rect& r : extents) {
            double best = 1e9;
            for (int run = 0; run < 3; ++run) {
                long found = 0;
                auto t = Clock::now();
                streets.forEach(r, [&](const std::string& text) {
                    widths += layout.width(text);
                    ++found;
                });
                best = std::min(best, seconds(t));
                if (run == 0)
                    baseLabels += found;
            }
            baseline += best;
        }
        std::printf("Convert Labels To Annotation through the dialog: %.2f s. Its loop: "
                    "DrawPage %.2f s (%.2f ms a page), conversion %.3f s for %ld labels "
                    "(%.1f us a label; best of 3 a page)\n",
                    converting, drawing, 1000 * drawing / double(pages.size()), annotating,
                    labels, labels ? 1e6 * annotating / double(labels) : 0.0);
        std::printf("  baseline (OGR read + Pango layout, %ld labels): %.3f s; conversion / "
                    "baseline = %.2f\n",
                    baseLabels, baseline, annotating / baseline);

        // The index file through the dialog, then directly.
        std::string indexPath = town.folder.file("index.txt");
        kolt::frmCreateIndex index;
        index.m_pApp = app;
        index.Load();
        index.cmbLayer->setCurrentText("Streets");
        index.cmbLayer_Click();
        index.txtOutput->setText(QString::fromStdString(indexPath));
        index.cmdOK_Click(); // warm
        double indexing = 1e9, direct = 1e9;
        std::size_t entryCount = 0;
        for (int run = 0; run < 5; ++run) {
            start = Clock::now();
            index.cmdOK_Click();
            indexing = std::min(indexing, seconds(start));

            std::string directPath = town.folder.file("direct.txt");
            start = Clock::now();
            std::vector<std::pair<std::string, std::string>> entries;
            for (std::size_t i = 0; i < pages.size(); ++i) {
                std::set<std::string> names;
                double size = bench::kTownExtent / perSide;
                double x = double(i % std::size_t(perSide)) * size;
                double y = double(i / std::size_t(perSide)) * size;
                streets.forEach({x, y, x + size, y + size},
                                [&](const std::string& text) { names.insert(text); });
                std::string label = kolt::model::PageName(pages[i].get());
                for (const auto& n : names)
                    entries.push_back({n, label});
            }
            std::sort(entries.begin(), entries.end());
            std::ofstream out(directPath, std::ios::binary);
            for (std::size_t i = 0; i < entries.size();) {
                std::string line = entries[i].first + ": " + entries[i].second;
                std::size_t k = i + 1;
                for (; k < entries.size() && entries[k].first == entries[i].first; ++k)
                    line += ", " + entries[k].second;
                out << line << "\r\n";
                i = k;
            }
            out.close();
            direct = std::min(direct, seconds(start));
            entryCount = entries.size();
        }
        double paging = 1e9;
        for (int run = 0; run < 5; ++run) {
            start = Clock::now();
            for (auto& page : pages)
                kolt::model::IndexPage(page.get(), streetsLayer.get(), "Name");
            paging = std::min(paging, seconds(start));
        }
        std::printf("  IndexPage alone over the pages: %.3f s\n", paging);
        std::printf("Create Series Index (best of 5): %.3f s for %zu entries; baseline (OGR "
                    "distinct names per page, one sort, the file) %.3f s; index / baseline = "
                    "%.2f\n",
                    indexing, entryCount, direct, indexing / direct);
        host.shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_mapbook: %s\n", e.what());
        return 1;
    }
    return 0;
}
