#include "Kolt_Front_End/series/frmAnnotationDialog.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/frmProgress.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/modSharedConstants.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace kolt {

using host::ComPtr;
using host::com::need;
namespace names = modSharedConstants;

namespace {

// Feature layers answer their drawing interface; group members are searched too.
ComPtr<IHostLayerEnum> FeatureLayers(const ComPtr<IHostDataFrame>& frame) {
    auto layers = need(frame.get())->layers(host::com::newUid(IHostFeatureLayerDisplay::iid), true);
    return ComPtr<IHostLayerEnum>(need(layers.get()));
}

std::string Progress(std::int32_t done, std::int32_t count) {
    return "Creating Annotation Groups (" + std::to_string(done) + " of " + std::to_string(count) +
           ")";
}

} // namespace

frmAnnotationDialog::frmAnnotationDialog()
    : AnnotationLayerDialog("frmAnnotationDialog", "Convert Labels To Annotation..."),
      m_pFrame(host::framework::HostFormFrame::create()) {
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmAnnotationDialog::~frmAnnotationDialog() = default;

void frmAnnotationDialog::Load() {
    m_bLoaded = true;
    try {
        InitializeLayerList();
    } catch (...) {
        ShowError("frmAnnotationDialog_Load - ", 0);
    }
}

std::vector<std::string> frmAnnotationDialog::GetAnnotatedLayers() {
    std::vector<std::string> names;
    int step = 0;
    try {
        step = 1;
        auto groups = model::Query<IHostCompositeLayer>(FocusGraphicsLayer(m_pApp).get());
        step = 2;
        for (int i = 0; i < groups->count(); ++i) {
            auto group = groups->layer(i);
            if (need(group.get())->name().find(names::ANNO_PAGE_MARKER) == std::string::npos)
                continue;
            auto annotation = model::Query<IHostAnnotationGroup>(group.get());
            if (auto owner = annotation->associatedLayer())
                names.push_back(owner->name());
        }
    } catch (...) {
        ShowError("GetAnnotatedLayers - ", step);
    }
    return names;
}

bool frmAnnotationDialog::ContainsString(const std::vector<std::string>& names,
                                         const std::string& name) {
    try {
        for (const auto& n : names)
            if (n == name)
                return true;
    } catch (...) {
        ShowError("ContainsString - ", 0);
    }
    return false;
}

void frmAnnotationDialog::InitializeLayerList() {
    int step = 0;
    try {
        step = 1;
        auto annotated = GetAnnotatedLayers();
        step = 2;
        auto doc = need(m_pApp.get())->document();
        auto frame = need(need(doc.get())->activeView().get())->focusMap();
        auto layers = FeatureLayers(frame);
        layers->reset();
        step = 3;
        while (auto layer = layers->next())
            if (!ContainsString(annotated, layer->name()))
                lstLayers->addEntry(layer->name());
    } catch (...) {
        ShowError("InitializeLayerList - ", step);
    }
}

void frmAnnotationDialog::AnnotatePage(const ComPtr<IHostLayerEnum>& layers,
                                       const std::string& pageNumber) {
    int step = 0;
    try {
        step = 1;
        for (const std::string& chosen : SelectedLayers()) {
            step = 2;
            layers->reset();
            while (auto layer = layers->next()) {
                if (layer->name() == chosen) {
                    step = 3;
                    CreatePageSpecificAnnotation(m_pApp, layer, pageNumber);
                }
                step = 2;
            }
        }
    } catch (...) {
        ShowError("AnnotatePage - ", step);
    }
}

void frmAnnotationDialog::cmdOK_Click() {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book) {
            host::ui::messageBox("Warning: VodEded is nothing.");
            return;
        }
        step = 2;
        if (model::ContentCount(book.get()) == 0) {
            host::ui::messageBox("Warning: The VodEded does not contain any map series.");
            return;
        }
        step = 3;
        auto series = model::ContentItem(book.get(), 0);
        if (!series)
            return;
        step = 4;
        const std::int32_t n = model::PageCount(series.get());
        const std::int32_t start = model::StartNumber(series.get());
        step = 5;
        auto doc = need(m_pApp.get())->document();
        auto frame = need(need(doc.get())->activeView().get())->focusMap();
        auto layers = FeatureLayers(frame);
        step = 6;
        // Kept by the dialog: after a failure the window stays shown in its frame.
        m_progress = std::make_unique<frmProgress>();
        frmProgress* progress = m_progress.get();
        m_pFrame->create(progress);
        progress->ProgressBar1.SetMin(0);
        progress->ProgressBar1.SetMax(float(n));
        progress->ProgressBar1.SetValue(0);
        progress->lblInformation->setText(QString::fromStdString(Progress(0, n)));
        progress->cmdCancel->hide();
        m_pFrame->show(true);
        progress->repaint();
        step = 7;
        host::ui::service().setScreenPointer(host::framework::ScreenArrowHourglass);
        for (std::int32_t i = 0; i < n; ++i) {
            step = 8;
            auto page = model::Page(series.get(), i);
            const std::string pageNumber = std::to_string(std::int64_t(start) + i);
            // A page that could not be drawn shows some other extent: no groups from it.
            if (model::DrawPage(need(page.get()), doc.get(), series.get(), false))
                AnnotatePage(layers, pageNumber);
            progress->ProgressBar1.SetValue(float(i + 1));
            progress->lblInformation->setText(QString::fromStdString(Progress(i + 1, n)));
            progress->repaint();
        }
        step = 9;
        m_pFrame->show(false);
        host::ui::service().setScreenPointer(host::framework::ScreenDefault);
        step = 10;
        ViewPage(m_pApp, series.get(), 0);
        ShowPageSpecificAnnotation(m_pApp, start);
        step = 11;
        Unload();
    } catch (...) {
        ShowError("cmdOK_Click - ", step);
    }
}

} // namespace kolt
