#include "Kolt_Back_End/OruMapPage.h"

HRESULT OruMapPage::LabelAdjacent(IHostFeature**, IHostDataFrame**, IHostActiveView**,
                                  IHostTextSymbol**, BSTR*, BSTR*) {
    return E_NOTIMPL;
}
