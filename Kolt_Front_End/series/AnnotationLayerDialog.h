// What the two annotation dialogs share: the sorted multi-selection list of layer names,
// its hint, OK and Cancel, and the application the opener sets.
#pragma once

#include "host/framework/Application.h"
#include "host/framework/forms/SortedList.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace kolt {

class AnnotationLayerDialog : public QWidget {
public:
    bool loaded() const { return m_bLoaded; }
    // The names of the entries chosen, from the first entry to the last.
    std::vector<std::string> SelectedLayers() const;

    host::ComPtr<IHostApplication> m_pApp;
    host::forms::SortedList* lstLayers;
    QLabel* lblMultiSelect;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    explicit AnnotationLayerDialog(const char* name, const char* caption);
    ~AnnotationLayerDialog() override;
    void Unload();

    bool m_bLoaded = false;
};

// The focus data frame's default graphics layer, the home of the annotation groups.
host::ComPtr<IHostLayer> FocusGraphicsLayer(const host::ComPtr<IHostApplication>& app);

} // namespace kolt
