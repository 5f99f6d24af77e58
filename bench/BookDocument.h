// The benchmark town as a map book, shared by the page benchmarks: the town's streets and
// parcels in a GeoPackage, an index layer of tiles, both identifier frames, the tagged
// texts, and a series over every tile drawn with the mask and neighbour labels. The model
// library is opened as a client opens it.
#pragma once

#include "BenchModel.h"
#include "Kolt_Back_End/IOruMapPage.h"
#include "Kolt_Back_End/IOruMapSeries.h"
#include "Kolt_Back_End/IOruMapSeriesProps.h"
#include "Kolt_Back_End/KoltBackEnd.h"
#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/output/Install.h"
#include "host/output/Output.h"
#include "host/output/PageExport.h"
#include "bench/BenchBook.h"

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using host::ComPtr;
using host::com::Bstr;
using Clock = std::chrono::steady_clock;

constexpr double kDpi = 150;

inline double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The model library of this build (or of PV_BUILD_LIB_DIR).
class BookModel : public Model {
public:
    BookModel() : Model(PV_BENCH_LIB_DIR) {}
};

template <class I> ComPtr<I> query(IUnknown* object) {
    ComPtr<I> p;
    object->QueryInterface(I::iid, p.putVoid());
    return p;
}

struct BookDocument : BenchBook {
    ComPtr<IOruMapSeries> series;
    std::vector<ComPtr<IOruMapPage>> pages;

    BookDocument(Model& model, int perSide) : BenchBook(perSide) {
        series = model.create<IOruMapSeries>(CLSID_OruMapSeries);
        pages = fillSeries(series.get(),
                           [&model] { return model.create<IOruMapPage>(CLSID_OruMapPage); });
    }

    HRESULT draw(IOruMapPage* page) {
        IHostDocument* d = doc.get();
        IOruMapSeries* s = series.get();
        VARIANT_BOOL refresh = VARIANT_FALSE;
        return page->DrawPage(&d, &s, &refresh);
    }

    void exportPng(const std::string& path) {
        host::output::exportLayout(doc->pageLayout().as<IHostActiveView>().get(),
                                   host::output::createPngExporter().get(), path, kDpi);
    }
};

} // namespace bench
