#include "Kolt_Back_End/OruMapPage.h"

HRESULT OruMapPage::DrawPage(IHostDocument**, IOruMapSeries**, VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT OruMapPage::FindDataFrame(IHostDocument**, BSTR*, IHostDataFrame** result) {
    if (result)
        *result = nullptr;
    return E_NOTIMPL;
}
