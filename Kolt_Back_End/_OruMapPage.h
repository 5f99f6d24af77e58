// Default interface of the class OruMapPage: the page's own helpers for its drawing.
#pragma once

#include "host/com/ComBase.h"

// Host types of the signatures; their headers are in host/.
struct IHostActiveView;
struct IHostDataFrame;
struct IHostDocument;
struct IHostFeature;
struct IHostTextSymbol;

struct _OruMapPage : IDispatch {
    PV_IID("{8550DDEC-8CBA-44E9-9954-891757475019}");
    using Base = IDispatch;
    virtual HRESULT LabelAdjacent(IHostFeature** pLabelFeat, IHostDataFrame** pMap,
                                  IHostActiveView** pActive, IHostTextSymbol** pTextSym,
                                  BSTR* sText, BSTR* sFrameName) = 0;
    virtual HRESULT FindDataFrame(IHostDocument** pDoc, BSTR* sFrameName,
                                  IHostDataFrame** result) = 0;

protected:
    ~_OruMapPage() = default;
};
