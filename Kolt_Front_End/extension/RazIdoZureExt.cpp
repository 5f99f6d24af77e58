#include "Kolt_Front_End/extension/RazIdoZureExt.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/generators/grid/frmGridSettings.h"
#include "Kolt_Front_End/panel/frmMapSeries.h"
#include "host/carto/Carto.h"
#include "host/com/Runtime.h"

namespace kolt {

using host::ComPtr;
using host::com::need;

// Hears the document for the extension. A separate object, so the document holding its sink
// does not keep the extension alive; the extension cuts the link when it lets go.
class RazIdoZureExt::DocumentEvents final
    : public host::com::ComObject<FrontEndModule, IHostDocumentEvents> {
public:
    explicit DocumentEvents(RazIdoZureExt* owner) : m_owner(owner) {}
    void Cut() { m_owner = nullptr; }

    void activeViewChanged() override {
        if (m_owner)
            m_owner->ActiveViewChanged();
    }
    void newDocument() override {
        if (m_owner)
            m_owner->NewDocument();
    }
    void closeDocument() override {
        if (m_owner)
            m_owner->CloseDocument();
    }

private:
    RazIdoZureExt* m_owner;
};

const host::com::DispatchTable<RazIdoZureExt>& RazIdoZureExt::dispatchTable() {
    using D = host::com::Dispatch<RazIdoZureExt>;
    using I = _RazIdoZureExt;
    static const host::com::DispatchMember<RazIdoZureExt> rows[] = {
        {"VodEded", 1, D::get<&I::get_VodEded, VT_DISPATCH>, nullptr, nullptr, &I::iid},
        {"DeleteSeries", 2, D::call<&I::DeleteSeries, VT_EMPTY>, nullptr, nullptr, &I::iid},
    };
    static const host::com::DispatchTable<RazIdoZureExt> table{rows};
    return table;
}

RazIdoZureExt::RazIdoZureExt() = default;

RazIdoZureExt::~RazIdoZureExt() {
    Disconnect();
}

void RazIdoZureExt::Disconnect() {
    if (m_pEvents) {
        m_pEvents->Cut();
        if (m_pKvDoc)
            m_pKvDoc->unadvise(m_pEvents);
        m_pEvents = nullptr;
    }
    m_pKvDoc = nullptr;
}

HRESULT RazIdoZureExt::get_VodEded(IRazIdoZure** result) {
    if (!result)
        return E_POINTER;
    *result = ComPtr<IRazIdoZure>(m_VodEded).detach();
    return S_OK;
}

std::string RazIdoZureExt::name() {
    return MapBookExtensionName;
}

void RazIdoZureExt::startup(const host::com::Variant& initializationData) {
    int step = 0;
    try {
        step = 1;
        g_frmMapSeries.reset(new frmMapSeries);
        step = 2;
        g_frmMapSeries->m_pApp = initializationData.toUnknown().as<IHostApplication>();
        step = 3;
        m_VodEded = model::NewBook();
        step = 4;
        m_pApp = initializationData.toUnknown().as<IHostApplication>();
        step = 5;
        auto doc = need(need(m_pApp.get())->document().get());
        m_pKvDoc = model::Query<IHostBaseDocument>(doc);
        m_pEvents = host::com::makeObject<DocumentEvents>(this);
        m_pKvDoc->advise(m_pEvents);
        step = 6;
        g_bClipApplied = false;
        g_bRotationApplied = false;
        g_bLabelsApplied = false;
    } catch (...) {
        ShowError("RazIdoZureExt_Startup - ", step);
    }
}

void RazIdoZureExt::shutdown() {
    g_frmMapSeries.reset();
    // The generators' modeless wizard goes with the extension, whoever owns its window.
    frmGridSettings::ReleaseSharedWizard();
    m_VodEded = nullptr;
    Disconnect();
    m_pApp = nullptr;
}

HRESULT RazIdoZureExt::DeleteSeries() {
    int step = 0;
    try {
        // An empty book needs nothing of the document, not even a data frame.
        step = 3;
        auto series = model::ContentItem(m_VodEded.get(), 0);
        if (!series)
            return S_OK;
        step = 1;
        auto doc = model::Query<IHostDocument>(need(m_pKvDoc.get()));
        step = 2;
        auto view = model::Query<IHostActiveView>(need(doc->focusMap().get()));
        step = 4;
        TurnOffClipping(series.get(), m_pApp);
        step = 5;
        series = nullptr;
        step = 6;
        model::RemoveContent(m_VodEded.get(), 0);
        step = 7;
        auto& tree = need(g_frmMapSeries.get())->tvwMapBook();
        tree.clearNodes();
        step = 8;
        tree.add("", "VodEded", "Map Book", 1);
        step = 9;
        RemoveIndicators(m_pApp);
        step = 10;
        view->refresh();
    } catch (...) {
        ShowError("RazIdoZureExt_DeleteSeries - ", step);
    }
    return S_OK;
}

void RazIdoZureExt::NewDocument() {
    DeleteSeries();
}

void RazIdoZureExt::CloseDocument() {
    DeleteSeries();
}

void RazIdoZureExt::ActiveViewChanged() {
    int step = 0;
    try {
        auto inDataView = [](const ComPtr<IHostDocument>& doc) {
            auto view = doc->activeView();
            return view && view.as<IHostDataFrame>();
        };
        if (g_bClipApplied) {
            step = 1;
            auto doc = model::Query<IHostDocument>(need(m_pKvDoc.get()));
            step = 2;
            if (inDataView(doc)) {
                need(doc->focusMap().get())->setClipGeometry(nullptr);
                g_bClipApplied = false;
            }
            step = 3;
            RemoveClipElement(doc);
        }
        if (g_bRotationApplied) {
            step = 4;
            auto doc = model::Query<IHostDocument>(need(m_pKvDoc.get()));
            if (inDataView(doc)) {
                auto display = need(doc->activeView()->screenDisplay().get());
                need(display->displayTransform().get())->setRotation(0);
                g_bRotationApplied = false;
            }
        }
        if (g_bLabelsApplied) {
            step = 5;
            auto doc = model::Query<IHostDocument>(need(m_pKvDoc.get()));
            if (inDataView(doc)) {
                RemoveLabels(doc);
                g_bLabelsApplied = false;
            }
        }
    } catch (...) {
        ShowError("RazIdoZureExt_ActiveViewChanged - ", step);
    }
}

HRESULT RazIdoZureExt::get_ID(IHostUid** ppUid) {
    if (!ppUid)
        return E_POINTER;
    *ppUid = nullptr;
    try {
        *ppUid = host::com::newUid("Kolt_Front_End.RazIdoZureExt").detach();
        return S_OK;
    } catch (...) {
        ShowError("RazIdoZureExt_ID - ", 1);
        return E_FAIL;
    }
}

HRESULT RazIdoZureExt::Save(IHostVariantStream* stream) {
    int step = 0;
    try {
        step = 1;
        need(stream)->write(host::com::Variant(m_VodEded));
    } catch (...) {
        // The book's own save has shown its failure; one fault, one box.
        if (!model::IsReportedSaveFailure())
            ShowError("RazIdoZureExt_IPersistVariant_Save - ", step);
        // A book that cannot be written must not leave an empty stream behind: the
        // document's save is abandoned, and the failure has been told already.
        std::string description = CurrentErrorDescription();
        host::com::setErrorInfo(E_ABORT, "RazIdoZureExt_IPersistVariant_Save", description);
        return E_ABORT;
    }
    return S_OK;
}

HRESULT RazIdoZureExt::Load(IHostVariantStream* stream) {
    int step = 0;
    try {
        step = 1;
        // The book of the document closed is gone either way.
        m_VodEded = nullptr;
        host::com::Variant value = need(stream)->read();
        m_VodEded = model::Query<IRazIdoZure>(need(value.toUnknown().get()));
        step = 2;
        if (!g_frmMapSeries)
            return S_OK;
        step = 3;
        if (model::ContentCount(m_VodEded.get()) == 0)
            return S_OK;
        step = 4;
        auto series = model::ContentItem(m_VodEded.get(), 0);
        step = 5;
        auto& tree = g_frmMapSeries->tvwMapBook();
        step = 6;
        // Image 3 whatever the series' flag says; the root keeps its image.
        tree.add("VodEded", "MapSeries", "Map Series", 3);
        step = 7;
        std::int32_t count = model::PageCount(series.get());
        for (std::int32_t i = 0; i < count; ++i) {
            auto page = need(model::Page(series.get(), i).get());
            std::string pageName = model::PageName(page);
            bool enabled = model::EnablePage(page);
            auto node = tree.add("MapSeries", "a" + pageName,
                                 std::to_string(model::PageNumber(page)) + " - " + pageName,
                                 enabled ? 5 : 6);
            node.setTag(host::com::Variant(i));
        }
        step = 8;
        tree.node("VodEded").setExpanded(true);
        tree.node("MapSeries").setExpanded(true);
    } catch (...) {
        ShowError("RazIdoZureExt_IPersistVariant_Load - ", step);
        // Whatever the stream held, the extension goes on with a book.
        if (!m_VodEded) {
            try {
                m_VodEded = model::NewBook();
            } catch (...) {
                ShowError("RazIdoZureExt_IPersistVariant_Load - ", 1);
            }
        }
    }
    return S_OK;
}

} // namespace kolt
