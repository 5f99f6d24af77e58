// IndexPage: the distinct values of a field of any feature layer for the features under the
// page's tile, as texts in ascending ordinal order (the series index file merges them).
#include "Kolt_Back_End/ErrorBox.h"
#include "Kolt_Back_End/OruMapPage.h"
#include "Kolt_Back_End/PageLookups.h"
#include "host/carto/Layers.h"
#include "host/com/Bstr.h"
#include "host/com/Collection.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"
#include "host/geodatabase/Geodatabase.h"

#include <algorithm>
#include <string>
#include <vector>

HRESULT OruMapPage::IndexPage(IFeatureLayer** pIndexLayer, BSTR* sFieldName,
                              IAutomationCollection** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    try {
        IFeatureLayer* layer = pIndexLayer ? *pIndexLayer : nullptr;
        if (!layer) {
            host::ui::messageBox(
                "You did not send a valid index layer to the IndexPage function!!");
            return S_OK;
        }
        std::string fieldName = sFieldName ? host::com::toUtf8(*sFieldName) : std::string();
        if (fieldName.empty() || fieldName == " ") {
            host::ui::messageBox("You did not send a valid field name to the IndexPage function!!");
            return S_OK;
        }
        auto featureClass = layer->featureClass();
        std::int32_t fieldIndex = host::com::need(featureClass.get())->findField(fieldName);
        if (fieldIndex < 0) {
            host::ui::messageBox(
                "Could not find field name in the index layer of the IndexPage function!!");
            return S_OK;
        }

        // The spatial filter lets the host use the class's spatial index: the cost follows the
        // features found under the tile, not the size of the layer.
        std::string storedName = featureClass->fields()->field(fieldIndex)->name();
        auto filter = host::geodatabase::createSpatialFilter();
        filter->setSubFields(storedName);
        filter->setWhereClause(kolt::QuotedName(storedName) + " is not null");
        filter->setGeometry(host::com::need(m_pShape.get()));
        filter->setGeometryField(featureClass->shapeFieldName());
        filter->setSpatialRel(1); // intersects: a feature touching the tile's edge counts
        auto cursor = layer->search(host::ComPtr<IHostQueryFilter>(filter.get()), true);

        // Kept sorted by UTF-16 code units, each text once: the order of character codes.
        std::vector<std::u16string> values;
        while (auto feature = host::com::need(cursor.get())->nextFeature()) {
            host::com::Variant value =
                feature->value(fieldIndex).changeType(VT_BSTR, VARIANT_ALPHABOOL);
            BSTR b = value.raw().bstrVal;
            std::u16string text = b ? std::u16string(b, SysStringLen(b)) : std::u16string();
            auto at = std::lower_bound(values.begin(), values.end(), text);
            if (at == values.end() || *at != text)
                values.insert(at, std::move(text));
        }

        auto list = host::com::newCollection();
        for (const auto& text : values) {
            host::com::Variant item(host::com::Bstr::fromUtf16(text));
            host::com::throwIfFailed(list->Add(&item.raw(), nullptr), "Collection::Add");
        }
        *result = list.detach();
    } catch (...) {
        kolt::ShowErrorNoStep("IOruMapPage_IndexPage");
    }
    return S_OK;
}
