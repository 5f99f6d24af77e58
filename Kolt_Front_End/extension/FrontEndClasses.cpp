#include "Kolt_Front_End/extension/FrontEndClasses.h"

#include "Kolt_Front_End/extension/CreateMapBook.h"
#include "Kolt_Front_End/extension/RazIdoZureBar.h"
#include "Kolt_Front_End/extension/RazIdoZureExt.h"
#include "Kolt_Front_End/extension/RazIdoZureTab.h"
#include "Kolt_Front_End/extension/clsHelpButton.h"
#include "Kolt_Front_End/generators/grid/clsCreateGrids.h"
#include "Kolt_Front_End/generators/grid/clsMapGridButton.h"
#include "Kolt_Front_End/generators/strip/clsCreateStripMap.h"
#include "Kolt_Front_End/generators/strip/clsStripMapButton.h"
#include "Kolt_Front_End/panel/PageIdentifier.h"
#include "Kolt_Front_End/series/tmpPageClass.h"
#include "host/framework/codes.h"

namespace kolt {

namespace {
template <class T> host::ComPtr<IUnknown> Make() {
    return host::ComPtr<IUnknown>(host::com::makeObject<T>().template as<IUnknown>());
}
} // namespace

const std::vector<FrontEndClass>& FrontEndClasses() {
    using namespace host::framework;
    static const std::vector<FrontEndClass> classes{
        {CLSID_RazIdoZureExt, "RazIdoZureExt", {CATID_HostExtensions}, Make<RazIdoZureExt>},
        {CLSID_RazIdoZureTab, "RazIdoZureTab", {CATID_HostContentsViews}, Make<RazIdoZureTab>},
        {CLSID_RazIdoZureBar, "RazIdoZureBar", {CATID_HostToolBars}, Make<RazIdoZureBar>},
        {CLSID_CreateMapBook, "CreateMapBook", {CATID_HostCommands}, Make<CreateMapBook>},
        {CLSID_PageIdentifier, "PageIdentifier", {CATID_HostCommands}, Make<PageIdentifier>},
        {CLSID_clsMapGridButton, "clsMapGridButton", {CATID_HostCommands}, Make<clsMapGridButton>},
        {CLSID_clsStripMapButton,
         "clsStripMapButton",
         {CATID_HostCommands},
         Make<clsStripMapButton>},
        {CLSID_clsHelpButton, "clsHelpButton", {CATID_HostCommands}, Make<clsHelpButton>},
        {CLSID_tmpPageClass, "tmpPageClass", {}, Make<tmpPageClass>},
        {CLSID_clsCreateGrids, "clsCreateGrids", {}, Make<clsCreateGrids>},
        {CLSID_clsCreateStripMap, "clsCreateStripMap", {}, Make<clsCreateStripMap>},
    };
    return classes;
}

} // namespace kolt
