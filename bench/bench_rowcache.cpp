// What keeping a layer's rows between page exports saves: the benchmark town (3,000 streets
// and 5,000 parcels in a GeoPackage) on a landscape layout with a detail frame moved to each
// of 100 tiles (1 km, plus a 10 percent margin) and an overview frame showing the whole town,
// both drawing the same two classes. Each page is exported to PNG at 150 dpi and to PDF, with
// the workspace's row cache at its budget and with it off; each run is a child process of its
// own, so its peak memory is its own. Then one page exported again and again, as a repeat
// does, the pages' searches alone (each feature's shape taken as drawing takes it), and pages
// to PNG without the overview frame (every search a new extent). Last, pages exported with
// rows kept are compared with the same pages exported without.
//
//   bench_rowcache [--pages N] [--repeat R] [--budget MiB]
//                  [--run png|pdf|again|search|detail]
// (pages per run, default 100; runs of each kind, with and without in turn, default 3; the
// cache's budget, default the workspace's own; one kind of run only)
// Printed per page: the fastest run's milliseconds and the drawing thread's CPU time (the
// encoders' threads left out), then searches answered from kept rows and peak memory.
#include "bench/BenchTown.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geodatabase/RowCache.h"
#include "host/geometry/Geometry.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"
#include "host/registry/testing/TemporaryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using host::ComPtr;
using Clock = std::chrono::steady_clock;
namespace gdb = host::geodatabase;
namespace geo = host::geometry;

namespace {

constexpr int kTilesPerSide = 10;
constexpr double kDpi = 150;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct TownLayout {
    host::testing::TemporaryFolder folder;
    host::testing::DocumentBuilder builder{folder.path()};
    ComPtr<IHostDocument> doc;
    ComPtr<IHostDataFrame> detail;

    explicit TownLayout(bool withOverview = true) {
        builder.setSpatialReference(geo::spatialReferenceFromEpsg(32633));
        doc = builder.document();
        doc->pageLayout()->page()->putCustomSize(11.69, 8.27);
        detail = builder.mainFrame("Detail");
        builder.frameElement(detail)->setGeometry(geo::newEnvelope(0.5, 0.5, 8.5, 7.8));
        std::vector<host::testing::FeatureSpec> parcels, streets;
        const bench::Town& t = bench::town();
        for (std::size_t i = 0; i < t.parcels.size(); ++i)
            parcels.push_back(
                {bench::polygonOf(t.parcels[i]), {host::com::Variant("P" + std::to_string(i))}});
        for (std::size_t i = 0; i < t.streets.size(); ++i)
            streets.push_back({bench::polylineOf(t.streets[i]),
                               {host::com::Variant("Street " + std::to_string(i % 1500))}});
        auto p = builder.addLayer(detail, "town", "Parcels", gdb::GeometryTypePolygon,
                                  {{"Name", gdb::FieldTypeString, 16}}, parcels);
        auto s = builder.addLayer(detail, "town", "Streets", gdb::GeometryTypePolyline,
                                  {{"Name", gdb::FieldTypeString, 24}}, streets);
        if (!withOverview)
            return;
        auto overview = builder.addFrame("Overview", host::carto::Box{8.8, 4.8, 11.4, 7.8});
        for (auto& layer : {p, s}) {
            auto shown = host::carto::HostFeatureLayer::create();
            shown->setFeatureClass(layer->featureClass());
            overview->addLayer(shown.as<IHostLayer>());
        }
        overview.as<IHostActiveView>()->setExtent(
            geo::newEnvelope(0, 0, bench::Town::Extent, bench::Town::Extent));
    }

    void showTile(int index) {
        double size = bench::Town::Extent / kTilesPerSide, margin = size / 10;
        int r = index / kTilesPerSide % kTilesPerSide, c = index % kTilesPerSide;
        detail.as<IHostActiveView>()->setExtent(
            geo::newEnvelope(c * size - margin, r * size - margin, (c + 1) * size + margin,
                             (r + 1) * size + margin));
    }

    void exportTo(IHostExporter* exporter, const std::string& path) {
        host::output::exportLayout(doc->pageLayout().as<IHostActiveView>().get(), exporter, path,
                                   kDpi);
    }

    // The searches a page's drawing makes, each feature's shape taken as drawing takes it.
    long search(int index) {
        double size = bench::Town::Extent / kTilesPerSide, margin = size / 10;
        int r = index / kTilesPerSide % kTilesPerSide, c = index % kTilesPerSide;
        const ComPtr<IHostGeometry> boxes[] = {
            geo::newEnvelope(0, 0, bench::Town::Extent, bench::Town::Extent),
            geo::newEnvelope(c * size - margin, r * size - margin, (c + 1) * size + margin,
                             (r + 1) * size + margin)};
        long bytes = 0;
        for (const auto& box : boxes)
            for (int i = 0; i < detail->layerCount(); ++i) {
                auto fc = detail->layer(i).as<IFeatureLayer>()->featureClass();
                auto filter = gdb::createSpatialFilter();
                filter->setGeometry(box.get());
                filter->setSpatialRel(gdb::SpatialRelIntersects);
                auto cursor = fc->search(filter.as<IHostQueryFilter>().get(), true);
                while (auto f = cursor->nextFeature())
                    bytes += long(f.as<IHostFeatureShapeWkb>()->shapeWkb().size());
            }
        return bytes;
    }
};

enum class Work { Export, ExportOnePage, Search };

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Result {
    double msPerPage = 0;
    double cpuMsPerPage = 0; // of the thread that draws (encoders' threads left out)
    unsigned long long served = 0;
    long peakKiB = 0;
};

// One run: pages exported or searched in turn (or one page pages times), per page.
Result run(const char* format, int pages, Work work, bool withOverview) {
    TownLayout layout(withOverview);
    auto exporter = std::strcmp(format, "png") == 0 ? host::output::createPngExporter()
                                                    : host::output::createPdfExporter();
    std::string path = layout.folder.file(std::string("page.") + format);
    layout.showTile(0);
    layout.exportTo(exporter.get(), path); // fonts, symbols and the store opened once
    long found = 0;
    auto start = Clock::now();
    double cpu = threadSeconds();
    for (int i = 0; i < pages; ++i) {
        if (work == Work::Search) {
            found += layout.search(i);
            continue;
        }
        layout.showTile(work == Work::ExportOnePage ? 45 : i);
        layout.exportTo(exporter.get(), path);
    }
    Result r;
    r.msPerPage = 1000 * seconds(start) / pages;
    r.cpuMsPerPage = 1000 * (threadSeconds() - cpu) / pages;
    if (work == Work::Search && found == 0)
        throw std::runtime_error("the searches found nothing");
    return r;
}

// Runs the export in a child process with the cache at budget bytes (0: off).
Result inChild(const char* format, int pages, Work work, bool withOverview, size_t budget) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("no pipe");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("no fork");
    if (pid == 0) {
        close(fds[0]);
        Result r;
        try {
            host::output::install();
            gdb::detail::setRowCacheBudget(budget);
            auto before = gdb::detail::rowCacheServed();
            r = run(format, pages, work, withOverview);
            r.served = gdb::detail::rowCacheServed() - before;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_rowcache: %s\n", e.what());
            _exit(1);
        }
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    Result r;
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (got != ssize_t(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string("the ") + format + " run failed");
    r.peakKiB = usage.ru_maxrss;
    return r;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whether pages exported with kept rows are byte for byte those exported without.
bool samePages(int pages, size_t budget) {
    TownLayout layout;
    auto png = host::output::createPngExporter();
    for (int i = 0; i < pages; ++i) {
        layout.showTile(i * 7 % (kTilesPerSide * kTilesPerSide));
        std::string kept = layout.folder.file("kept.png"), fresh = layout.folder.file("fresh.png");
        gdb::detail::setRowCacheBudget(budget);
        layout.exportTo(png.get(), kept);
        gdb::detail::setRowCacheBudget(0);
        layout.exportTo(png.get(), fresh);
        if (fileBytes(kept) != fileBytes(fresh))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int pages = 100;
    size_t budget = gdb::detail::rowCacheBudget();
    std::string only;
    int repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--run")
            only = argv[i + 1];
        else if (std::string(argv[i]) == "--repeat")
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--pages")
            pages = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--budget")
            budget = size_t(std::max(0.0, std::atof(argv[i + 1])) * (1 << 20));
    }
    std::printf("row cache budget %.1f MiB\n", budget / double(1 << 20));
    try {
        struct Run {
            const char* key;
            const char* name;
            const char* format;
            Work work;
            bool withOverview = true;
        };
        for (const Run& run : {Run{"png", "PNG pages", "png", Work::Export},
                               Run{"pdf", "PDF pages", "pdf", Work::Export},
                               Run{"again", "PNG one page again", "png", Work::ExportOnePage},
                               Run{"search", "searches only", "png", Work::Search},
                               Run{"detail", "PNG detail only", "png", Work::Export, false}}) {
            if (!only.empty() && only != run.key)
                continue;
            // Other work on the machine only slows a run down: the fastest of each counts.
            Result off, on;
            for (int i = 0; i < repeat; ++i)
                for (auto [result, bytes] : {std::pair{&off, size_t(0)}, std::pair{&on, budget}}) {
                    Result r = inChild(run.format, pages, run.work, run.withOverview, bytes);
                    if (i == 0 || r.msPerPage < result->msPerPage)
                        result->msPerPage = r.msPerPage;
                    if (i == 0 || r.cpuMsPerPage < result->cpuMsPerPage)
                        result->cpuMsPerPage = r.cpuMsPerPage;
                    result->served = r.served;
                    result->peakKiB = std::max(result->peakKiB, r.peakKiB);
                }
            std::printf("%-19s %d pages, per page: %.2f ms kept, %.2f ms without (%.0f %%), "
                        "drawing thread %.2f ms CPU kept, %.2f ms without (%.0f %%); %llu searches "
                        "served; peak %.1f MiB kept, %.1f MiB without\n",
                        run.name, pages, on.msPerPage, off.msPerPage,
                        100 * on.msPerPage / off.msPerPage, on.cpuMsPerPage, off.cpuMsPerPage,
                        100 * on.cpuMsPerPage / off.cpuMsPerPage, on.served, on.peakKiB / 1024.0,
                        off.peakKiB / 1024.0);
        }
        // Last, in this process: the children are done.
        host::output::install();
        bool same = samePages(std::min(pages, 20), budget);
        std::printf("pages exported with rows kept and without: %s\n",
                    same ? "the same" : "DIFFERENT");
        if (!same)
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_rowcache: %s\n", e.what());
        return 1;
    }
    return 0;
}
