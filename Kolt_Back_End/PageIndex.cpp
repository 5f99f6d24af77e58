#include "Kolt_Back_End/OruMapPage.h"

HRESULT OruMapPage::IndexPage(IFeatureLayer**, BSTR*, IAutomationCollection** result) {
    if (result)
        *result = nullptr;
    return E_NOTIMPL;
}
