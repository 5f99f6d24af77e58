// A document made by code inside a small application of the test's own: a projected frame
// "Detail" placed on the layout by a frame element named after it, for the lookups and the
// generators.
#pragma once

#include "host/carto/Carto.h"
#include "host/carto/testing/DocumentBuilder.h"
#include "host/com/Bstr.h"
#include "host/com/ComObject.h"
#include "host/framework/Application.h"
#include "host/framework/ScriptedUi.h"
#include "host/geodatabase/Geodatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace host::framework {
class QtUiService;
}

namespace kolt::testing {

class DocumentApplication final
    : public host::com::ComObject<host::com::NoModule, IHostApplication> {
public:
    explicit DocumentApplication(host::ComPtr<IHostDocument> doc) : doc_(std::move(doc)) {}
    std::string name() const override { return "Plotvane"; }
    host::ComPtr<IHostDocument> document() const override { return doc_; }
    std::int32_t hWnd() const override { return 0; }
    host::ComPtr<IHostStatusBar> statusBar() override { return nullptr; }
    host::ComPtr<IHostTemplateList> templates() const override { return nullptr; }
    host::ComPtr<IExtension> findExtensionByName(const std::string&) const override {
        return nullptr;
    }
    host::ComPtr<ICommand> currentTool() const override { return nullptr; }
    void setCurrentTool(const host::ComPtr<IUnknown>&) override {}
    void showDialog(int, const host::com::Variant&) override {}
    bool isDialogVisible(int) const override { return false; }
    host::ComPtr<IHostCommandBars> commandBars() const override { return nullptr; }

private:
    host::ComPtr<IHostDocument> doc_;
};

// The program's own modal wait, a real event loop that lasts until the form hides (the
// QtUiService's), with every other wait scripted as ScriptedUi answers it. The script acts
// on the form inside that loop once the form is shown, as a person would.
class RealModalUi final : public host::testing::ScriptedUi {
public:
    RealModalUi(host::framework::QtUiService& qt, std::function<void(QWidget*)> script)
        : qt_(qt), script_(std::move(script)) {}
    int execModal(QWidget* form) override;

private:
    void actWhenShown(QWidget* form, int tries);
    host::framework::QtUiService& qt_;
    std::function<void(QWidget*)> script_;
};

class GeneratorTest : public ::testing::Test {
protected:
    GeneratorTest();
    void TearDown() override { EXPECT_TRUE(ui.unanswered().empty()); }

    // A polygon layer of the given name in the GeoPackage "data", with a text field
    // "GRID_ID" and numeric "ROW_NUM", "COL_NUM" and "PLOTSCALE".
    host::ComPtr<IFeatureLayer> gridLayer(const std::string& name);
    // The same inside the feature dataset "town" of the GeoPackage "data", whose domain
    // runs from (xMin, yMin) to (xMax, yMax).
    host::ComPtr<IFeatureLayer> datasetGridLayer(const std::string& name, double xMin, double yMin,
                                                 double xMax, double yMax);
    // A shapefile grid layer in the folder "shapes".
    host::ComPtr<IFeatureLayer> shapefileGridLayer(const std::string& name);
    static std::vector<host::testing::FieldSpec> gridFields();
    // Every value of a field, in storage order.
    static std::vector<host::com::Variant> column(const host::ComPtr<IFeatureLayer>& layer,
                                                  const std::string& field);
    // True when the layer fills its polygons with no colour and outlines them.
    static bool drawnAsOutlines(const host::ComPtr<IFeatureLayer>& layer);
    // Text settings put through the settings' own members.
    template <class Settings>
    static void
    putTexts(Settings& settings,
             std::initializer_list<std::pair<HRESULT (Settings::*)(BSTR), const char*>> values) {
        for (auto [put, value] : values) {
            host::com::Bstr text(value);
            (settings.*put)(text.get());
        }
    }
    // A run that went through: S_OK, the pointer back to normal and the progress frame gone.
    template <class Settings>
    void runToEnd(const host::ComPtr<Settings>& settings,
                  HRESULT (Settings::*generate)(IHostApplication*)) {
        EXPECT_EQ((settings.get()->*generate)(app.get()), S_OK);
        EXPECT_EQ(ui.screenPointer(), 0);
        EXPECT_FALSE(settings->ProgressFrame()->visible());
    }

    host::testing::ScriptedUi ui;
    host::testing::TemporaryFolder folder;
    host::testing::DocumentBuilder builder{folder.path()};
    host::ComPtr<IHostDataFrame> frame;
    host::ComPtr<IHostApplication> app;
};

} // namespace kolt::testing
