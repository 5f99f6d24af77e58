// The extension the host starts with the application: it owns the map book, creates the one
// panel form, stores the book in the map document and undoes, on the way back to the data
// view, what viewing a page left there.
#pragma once

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/_RazIdoZureExt.h"
#include "host/com/ComObject.h"
#include "host/com/DispatchTable.h"
#include "host/framework/Application.h"

namespace kolt {

constexpr CLSID CLSID_RazIdoZureExt = makeGuid("{D7CD20BD-EB47-47C7-8F70-281C81F16562}");

class RazIdoZureExt final
    : public host::com::ComObject<FrontEndModule,
                                  host::com::DispatchImpl<RazIdoZureExt, _RazIdoZureExt, true>,
                                  IExtension, IPersistVariant> {
public:
    static const host::com::DispatchTable<RazIdoZureExt>& dispatchTable();
    RazIdoZureExt();
    ~RazIdoZureExt() override;

    // _RazIdoZureExt
    HRESULT get_VodEded(IRazIdoZure** result) override;
    HRESULT DeleteSeries() override;

    // IExtension
    std::string name() override;
    void startup(const host::com::Variant& initializationData) override;
    void shutdown() override;

    // IPersistVariant
    HRESULT get_ID(IHostUid** ppUid) override;
    HRESULT Load(IHostVariantStream* stream) override;
    HRESULT Save(IHostVariantStream* stream) override;

    // Events of the document held in m_pKvDoc.
    void ActiveViewChanged();
    void NewDocument();
    void CloseDocument();

private:
    class DocumentEvents;
    void Disconnect();

    host::ComPtr<IRazIdoZure> m_VodEded;
    host::ComPtr<IHostApplication> m_pApp;
    host::ComPtr<IHostBaseDocument> m_pKvDoc;
    host::ComPtr<DocumentEvents> m_pEvents; // advised on m_pKvDoc while it is set
};

} // namespace kolt
