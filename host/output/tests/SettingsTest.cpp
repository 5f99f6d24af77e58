/*
 * Exercises the settings of the exporters and the export worker count against the registry store.
 * A temporary store is set up before any key is touched, then values travel from an exporter
 * through storeSettings() to a registry key and back through restoreSettings(), mostly into a
 * newly created exporter. The range test writes its key directly, to feed in values that a restore
 * has to turn down.
 */
#include "host/com/Error.h"
#include "host/output/Output.h"
#include "host/output/SettingsAccess.h"
#include "host/output/WorkerPool.h"
#include "host/registry/Registry.h"
#include "host/registry/testing/TemporaryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace host::output;

namespace {
const std::string params = "Software\\VEXO\\Export\\ExportObjectsParams";

host::ComPtr<IHostExporter> (*const factories[])() = {
    createPdfExporter, createPostScriptExporter, createSvgExporter,
    createPngExporter, createJpegExporter,       createTiffExporter,
};
} // namespace

TEST(ExporterSettings, MissingKeyGivesDefaultsAndStoredValuesComeBack) {
    host::registry::testing::TemporaryStore store(false);
    for (auto create : factories) {
        auto e = create();
        auto settings = e.as<IHostSettingsStore>();
        double defaultDpi = e->resolution();
        // Moves the resolution off its default first, so a restore that did nothing would fail the
        // check below.
        e->setResolution(defaultDpi + 50);
        settings->restoreSettings(params); // nothing stored yet
        EXPECT_EQ(e->resolution(), defaultDpi) << e->name();

        e->setResolution(211);
        if (auto quality = e.as<IHostOutputQuality>())
            quality->setResampleRatio(3);
        if (auto formats = e.as<IHostExporterFormats>())
            formats->setFormat(1);
        settings->storeSettings(params);

        // Under keyPath\name, as 32-bit values.
        auto key = host::registry::Key::open(HKEY_CURRENT_USER, params + "\\" + e->name());
        // Ends the test on a missing key, because the next line dereferences it.
        ASSERT_TRUE(key) << e->name();
        EXPECT_EQ(key->number("Resolution"), 211u);

        // This second exporter was never given 211, so the value can only come from the store.
        auto fresh = create();
        fresh.as<IHostSettingsStore>()->restoreSettings(params);
        EXPECT_EQ(fresh->resolution(), 211) << e->name();
        if (auto quality = fresh.as<IHostOutputQuality>()) {
            EXPECT_EQ(quality->resampleRatio(), 3) << e->name();
        }
        if (auto formats = fresh.as<IHostExporterFormats>()) {
            EXPECT_EQ(formats->format(), 1);
            EXPECT_EQ(fresh->filter(), "PostScript (*.ps)|*.ps");
        }
    }
    // Each exporter keeps its own key: the PDF's values did not change the PNG's.
    auto png = createPngExporter();
    png->setResolution(72);
    png.as<IHostSettingsStore>()->storeSettings(params);
    auto pdf = createPdfExporter();
    pdf.as<IHostSettingsStore>()->restoreSettings(params);
    EXPECT_EQ(pdf->resolution(), 211);
}

TEST(ExporterSettings, ValuesOutOfRangeKeepTheDefault) {
    host::registry::testing::TemporaryStore store(false);
    auto key = host::registry::Key::create(HKEY_CURRENT_USER, params + "\\PNG");
    ASSERT_TRUE(key);
    key->setNumber("ResampleRatio", 0);
    key->setNumber("Resolution", 0);
    key->setText("Compression", "fast"); // wrong type
    auto png = createPngExporter();
    png.as<IHostSettingsStore>()->restoreSettings(params);
    EXPECT_EQ(png.as<IHostOutputQuality>()->resampleRatio(), 1);
    EXPECT_EQ(png->resolution(), 96);
}

TEST(ExporterSettings, WorkerCountIsStoredOrOneLessThanTheCoresAtMostFour) {
    host::registry::testing::TemporaryStore store(false);
    // hardware_concurrency() may answer 0, and 0 - 1 in unsigned arithmetic would wrap to a huge
    // count, making the expected default 4 instead of 0.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(exportWorkerCount(), std::min(cores - 1, 4u));
    // A stored 7 comes back as it is, so the limit of four binds only the default; -1 selects that
    // default, which is 3 on four cores and 4 on sixteen.
    for (auto [stored, expected] : {std::pair{0, 0u}, {7, 7u}, {-1, std::min(cores - 1, 4u)}}) {
        writeSettings(setting::outputKey, {{setting::exportWorkers, stored}});
        EXPECT_EQ(exportWorkerCount(), expected) << stored;
    }
}
