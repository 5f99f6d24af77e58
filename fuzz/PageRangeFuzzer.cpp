// Page-range texts against a series of ten pages whose start number comes from the input:
// every text names pages or shows one message; none crashes or overflows.
#include "FuzzSupport.h"

#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGlobals.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pvfuzz::setUp();
    if (size < 5)
        return 0;
    static auto series = [] {
        auto s = kolt::model::NewSeries();
        for (int i = 0; i < 10; ++i) {
            auto page = kolt::model::NewPage();
            kolt::model::SetPageName(page.get(), "P" + std::to_string(i));
            kolt::model::SetEnablePage(page.get(), i % 3 != 0);
            kolt::model::AddPage(s.get(), page.get());
        }
        return s;
    }();
    LONG start = 0;
    std::memcpy(&start, data, 4);
    kolt::model::Query<IOruMapSeriesProps>(series.get())->put_StartNumber(&start);
    std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    kolt::ParseOutPages(text, series.get(), (data[4] & 1) != 0);
    return 0;
}
