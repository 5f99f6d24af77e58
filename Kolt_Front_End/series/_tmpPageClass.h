// The record of one tile while the series creation sorts the page names. Dual interface;
// the slot order below is the binary contract (the stations let before get).
#pragma once

#include "host/com/ComBase.h"

struct IHostPolygon;

struct _tmpPageClass : IDispatch {
    PV_IID("{77CC8F81-95A0-4C2F-8ECD-72137C3E3BA9}");
    using Base = IDispatch;
    virtual HRESULT get_PageName(BSTR* result) = 0;
    virtual HRESULT put_PageName(BSTR* value) = 0;
    // Degrees.
    virtual HRESULT get_PageRotation(double* result) = 0;
    virtual HRESULT put_PageRotation(double* value) = 0;
    virtual HRESULT get_PageScale(double* result) = 0;
    virtual HRESULT put_PageScale(double* value) = 0;
    virtual HRESULT get_PageShape(IHostPolygon** result) = 0;
    // Keeps the caller's polygon.
    virtual HRESULT putref_PageShape(IHostPolygon** value) = 0;
    virtual HRESULT put_FromStation(double* value) = 0;
    virtual HRESULT get_FromStation(double* result) = 0;
    virtual HRESULT put_ToStation(double* value) = 0;
    virtual HRESULT get_ToStation(double* result) = 0;

protected:
    ~_tmpPageClass() = default;
};
