// Graphics containers and the layout's element selection.
#pragma once

#include "host/carto/Elements.h"

#include <vector>

// Container order is drawing order: new elements go last, on top. The container holds
// the element object itself (change it, then updateElement).
struct IHostGraphicsContainer : IUnknown {
    PV_IID("{338416AE-B236-480B-9C69-CA4D281ACA71}");
    virtual void reset() = 0;
    // The next element of the walk, or null. Deleting the element just returned never
    // skips the one after it.
    virtual host::ComPtr<IHostElement> next() = 0;
    // zOrder is accepted and ignored.
    virtual void addElement(const host::ComPtr<IHostElement>& element, int zOrder) = 0;
    // Throws host::Error E_INVALIDARG when the element is not in the container.
    virtual void deleteElement(const host::ComPtr<IHostElement>& element) = 0;
    virtual void updateElement(const host::ComPtr<IHostElement>& element) = 0;
    virtual void deleteAll() = 0;
    // Ours: the elements in container order.
    virtual std::vector<host::ComPtr<IHostElement>> elements() const = 0;
};

struct IHostElementEnum : IUnknown {
    PV_IID("{457E9615-3865-454D-8FE3-CA79A89C3459}");
    virtual void reset() = 0;
    virtual host::ComPtr<IHostElement> next() = 0;
};

struct IHostGraphicsSelection : IUnknown {
    PV_IID("{511C2078-B8A7-4411-AB00-BD9CF33DDCCE}");
    virtual void clearSelection() = 0;
    virtual int selectedCount() const = 0;
    virtual host::ComPtr<IHostElement> selectedElement(int index) const = 0; // 0-based
    virtual host::ComPtr<IHostElementEnum> selectedElements() const = 0;
    // Ours: an element of the container joins or leaves the selection.
    virtual void selectElement(const host::ComPtr<IHostElement>& element) = 0;
    virtual void unselectElement(const host::ComPtr<IHostElement>& element) = 0;
};
