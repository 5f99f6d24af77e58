/*
 * Exports map pages to files, one file per page, through the exporters of a host category.
 * InitializeTheForm needs Application to be set; it fills m_exporters and the type list, and from
 * then on Qt signals keep the chosen type, the file name box and m_sPath, m_sRootName and
 * m_sExtension in step. cmdExport_Click copies that state, collects the pages and passes each to
 * ExportPage, which sets up the exporter, draws the page and hands the layout to a PageRun. The
 * PageRun is finished before the exporter is ended and the form closed.
 */
#include "Kolt_Front_End/output/frmExport.h"

#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "Kolt_Front_End/output/frmExportPropDlg.h"
#include "host/com/Runtime.h"
#include "host/framework/FileSystem.h"
#include "host/framework/MousePointer.h"
#include "host/framework/UiService.h"
#include "host/geometry/codes.h"
#include "host/output/PageExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace kolt {

using host::ComPtr;
using host::com::need;
using host::com::Variant;

namespace {

// The exporter category.
constexpr const char* ExporterCategory = "{66A7ECF7-9BE1-4E77-A8C7-42D3C62A2590}";

// Appended to a stored folder that ends in neither kind of slash.
constexpr char Separator = '/';

// The piece between the first "(" and the next ")" without its first character.
std::string ExtensionOfEntry(const std::string& entry) {
    // For "JPEG (*.jpg)" the piece is "*.jpg", and dropping the star leaves ".jpg". No "(" or an
    // empty pair gives an empty string; without a ")" the piece runs to the end of the entry.
    auto open = entry.find('(');
    if (open == std::string::npos)
        return {};
    auto close = entry.find(')', open + 1);
    std::string piece = entry.substr(open + 1, close == std::string::npos ? std::string::npos
                                                                          : close - open - 1);
    return piece.empty() ? piece : piece.substr(1);
}

// The filter "JPEG (*.jpg)|*.jpg" gives "JPEG (*.jpg)". Without a "|" find returns npos and substr
// keeps the whole text.
std::string FilterEntryText(const std::string& filter) {
    return filter.substr(0, filter.find('|'));
}

} // namespace

// Accepts both kinds of slash. Callers test for npos before adding 1, because npos + 1 wraps to 0.
std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

// fraPageRange has to be initialized before the controls that take it as their parent. Members are
// initialized in the order the class declares them, not in the order of this list, so moving a
// declaration can break this.
frmExport::frmExport()
    : lblExportTo(new QLabel("Export to:", this)), txtFilename(new QLineEdit(this)),
      cmdBrowse(new QPushButton("Browse...", this)),
      Label1(new QLabel("The name of the page will be appended to the specified file name.", this)),
      lblExportType(new QLabel("Save as Type:", this)), cboSaveAsType(new QComboBox(this)),
      cmdOptions(new QPushButton("Options...", this)),
      fraPageRange(new QGroupBox("Page range", this)),
      optAll(new QRadioButton("All", fraPageRange)),
      optCurrentPage(new QRadioButton("Current page", fraPageRange)),
      optPages(new QRadioButton("Pages:", fraPageRange)), txtPages(new QLineEdit(fraPageRange)),
      lblDescription(new QLabel("Enter page number and/ or page ranges separated by commas.  "
                                "For example, 1,2,5-12",
                                fraPageRange)),
      chkDisabled(new QCheckBox("Don't output disabled pages", fraPageRange)),
      cmdExport(new QPushButton("&OK", this)), cmdCancel(new QPushButton("&Cancel", this)),
      lblStatus(new QLabel(this)) {
    setObjectName("frmExport");
    setWindowTitle("Export");
    // The object names let findChild and style sheets reach the controls.
    for (auto [w, name] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {txtFilename, "txtFilename"}, {cmdBrowse, "cmdBrowse"}, {cboSaveAsType, "cboSaveAsType"},
             {cmdOptions, "cmdOptions"}, {optAll, "optAll"}, {optCurrentPage, "optCurrentPage"},
             {optPages, "optPages"}, {txtPages, "txtPages"}, {chkDisabled, "chkDisabled"},
             {cmdExport, "cmdExport"}, {cmdCancel, "cmdCancel"}, {lblStatus, "lblStatus"}})
        w->setObjectName(name);
    lblDescription->setWordWrap(true);
    // The three radio buttons share one parent, so Qt keeps just one of them checked.
    optAll->setChecked(true);

    auto* range = new QGridLayout(fraPageRange);
    range->addWidget(optAll, 0, 0);
    range->addWidget(optCurrentPage, 1, 0);
    range->addWidget(optPages, 2, 0);
    range->addWidget(txtPages, 2, 1);
    range->addWidget(lblDescription, 3, 0, 1, 2);
    range->addWidget(chkDisabled, 4, 0, 1, 2);
    auto* grid = new QGridLayout;
    grid->addWidget(lblExportTo, 0, 0);
    grid->addWidget(txtFilename, 0, 1);
    grid->addWidget(cmdBrowse, 0, 2);
    grid->addWidget(Label1, 1, 1, 1, 2);
    grid->addWidget(lblExportType, 2, 0);
    grid->addWidget(cboSaveAsType, 2, 1);
    grid->addWidget(cmdOptions, 2, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdCancel);
    auto* lower = new QHBoxLayout;
    lower->addWidget(fraPageRange, 1);
    lower->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(lower);
    layout->addWidget(lblStatus);

    Queued<frmExport>(cmdBrowse, &frmExport::cmdBrowse_Click);
    Queued<frmExport>(cmdOptions, &frmExport::cmdOptions_Click);
    Queued<frmExport>(cmdExport, &frmExport::cmdExport_Click);
    Queued<frmExport>(cmdCancel, &frmExport::cmdCancel_Click);
    // These two connections are direct, unlike the queued button clicks: the exporter and the name
    // parts are up to date as soon as setCurrentIndex or setText returns. Index -1 means no
    // selection and is ignored, since SelectExporter needs a real row.
    QObject::connect(cboSaveAsType, &QComboBox::currentIndexChanged, this,
                     [this](int index) {
                         if (index >= 0)
                             cboSaveAsType_Click();
                     });
    QObject::connect(txtFilename, &QLineEdit::textChanged, this, [this] { txtFilename_Change(); });
    txtFilename->installEventFilter(this);

    // Form load.
    chkDisabled->setChecked(true);
}

frmExport::~frmExport() = default;

// The selection waits for a zero timer because the mouse press that gives the focus would
// otherwise place the cursor afterwards and clear it. The box is the timer's context object, so
// nothing runs once it is destroyed. The event itself is passed on unchanged.
bool frmExport::eventFilter(QObject* watched, QEvent* event) {
    // The file name box selects its whole text when it gets the focus.
    if (watched == txtFilename && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtFilename, [box = txtFilename] { box->selectAll(); });
    return OutputForm::eventFilter(watched, event);
}

std::vector<std::string> frmExport::ExporterKeys() const {
    std::vector<std::string> keys;
    for (auto& e : m_exporters)
        keys.push_back(e.first);
    return keys;
}

// The key is the exporter's priority as decimal text, so priority 30 is found under "30". An
// unknown key throws and never yields null.
ComPtr<IHostExporter> frmExport::ExporterOfKey(const std::string& key) const {
    for (auto& e : m_exporters)
        if (e.first == key)
            return e.second;
    throw host::Error(5, "", "Invalid procedure call or argument");
}

// Errors leave this method as exceptions, so the caller has to handle them. The list is built in a
// local vector first: if an exporter fails or a key repeats, m_exporters keeps its former content.
void frmExport::InitializeTheForm() {
    // Every exporter of the category that keeps its settings, under its priority.
    auto category = host::com::create<IHostCategoryObjects>(CLSID_HostCategoryObjects);
    category->setCategory(host::com::newUid(ExporterCategory).get());
    std::vector<std::pair<std::string, ComPtr<IHostExporter>>> working;
    while (auto object = category->next()) {
        auto exporter = object.template as<IHostExporter>();
        auto settings = object.template as<IHostSettingsStore>();
        if (!exporter || !settings)
            continue;
        settings->restoreSettings(ExportObjectsParamsKey);
        std::string key = std::to_string(exporter->priority());
        // Two exporters of equal priority would share a key and ExporterOfKey could not tell them
        // apart, so a repeated key ends the setup.
        for (auto& w : working)
            if (w.first == key)
                throw host::Error(457, "",
                                  "This key is already associated with an element of this "
                                  "collection");
        working.emplace_back(key, exporter);
    }
    m_exporters.clear();
    // Selection sort by falling priority: each pass moves the highest remaining entry over, so 10,
    // 30, 20 becomes 30, 20, 10. The start value lies below any 32-bit integer, so a negative
    // priority is picked up too.
    while (!working.empty()) {
        double best = -4294967296.0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < working.size(); ++i)
            if (double(working[i].second->priority()) > best) {
                best = double(working[i].second->priority());
                at = i;
            }
        m_exporters.push_back(working[at]);
        working.erase(working.begin() + std::ptrdiff_t(at));
    }

    {
        // Without the blocker, adding the first item would select it and run cboSaveAsType_Click
        // while the list is still being filled. Ending at -1 makes the later setCurrentIndex a
        // real change.
        QSignalBlocker quiet(cboSaveAsType);
        cboSaveAsType->clear();
        for (auto& [key, exporter] : m_exporters) {
            std::string filter = exporter->filter();
            // An exporter with an empty filter stays in m_exporters but gets no row. Row numbers
            // therefore cannot index m_exporters; each row carries the priority as its data, from
            // which the key is rebuilt.
            if (!filter.empty())
                cboSaveAsType->addItem(QString::fromStdString(FilterEntryText(filter)),
                                       exporter->priority());
        }
        cboSaveAsType->setCurrentIndex(-1);
    }
    if (cboSaveAsType->count() == 0)
        throw host::Error(380, "", "Invalid property value");

    std::string last =
        GetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "LastExporter", 1, "").toText();
    // The row whose exporter has the remembered name is preselected. With no remembered name, or
    // one that no longer matches, row 0 is taken.
    int selected = -1;
    for (int i = 0; i < cboSaveAsType->count(); ++i) {
        auto exporter = ExporterOfKey(std::to_string(cboSaveAsType->itemData(i).toInt()));
        if (!last.empty() && exporter->name() == last)
            selected = i;
    }
    // This fires cboSaveAsType_Click, which writes the file name box, and txtFilename_Change then
    // overwrites m_sPath and m_sRootName. Both are therefore set after this line, and
    // SelectExporter is called once more at the end to show them.
    cboSaveAsType->setCurrentIndex(selected < 0 ? 0 : selected);

    m_sPath = GetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "WorkingDirectory", 1, "").toText();
    // The path must end in a separator because the root name is appended directly: "C:/out"
    // becomes "C:/out/". An empty path becomes "/".
    if (m_sPath.empty() || (m_sPath.back() != Separator && m_sPath.back() != '\\'))
        m_sPath += Separator;
    std::string document = GetKvdName();
    // Four characters are cut from the end, a dot and three letters: "Atlas.abc" gives "Atlas". A
    // shorter name, including the empty one GetKvdName returns after an error, would make the
    // subtraction wrap, so it throws.
    if (document.size() < 4)
        throw host::Error(5, "", "Invalid procedure call or argument");
    m_sRootName = document.substr(0, document.size() - 4);
    SelectExporter();
}

// Needs a selected row. The text is composed from path, root and extension, and setting it runs
// txtFilename_Change, which splits it again: "C:/out/" + "Atlas" + ".jpg" comes back as "C:/out/"
// and "Atlas".
void frmExport::SelectExporter() {
    int index = cboSaveAsType->currentIndex();
    m_pExporter = ExporterOfKey(std::to_string(cboSaveAsType->itemData(index).toInt()));
    m_sExtension = ExtensionOfEntry(cboSaveAsType->itemText(index).toStdString());
    txtFilename->setText(QString::fromStdString(m_sPath + m_sRootName + m_sExtension));
}

void frmExport::cboSaveAsType_Click() {
    try {
        SelectExporter();
    } catch (...) {
        ShowError("cboSaveAsType_Click - ", 0);
    }
}

// Runs for typed text and for text set by code. m_sExtension is left alone, so the extension
// follows the chosen type and not what is typed.
void frmExport::txtFilename_Change() {
    std::string text = txtFilename->text().toStdString();
    m_sRootName = GetRootNameFromPath(text);
    m_sPath = GetPathFromPathAndFilename(text);
}

// Takes the last entry of the host's templates and strips its folder. A failure is shown here and
// reported to the caller as an empty string.
std::string frmExport::GetKvdName() {
    try {
        auto templates = need(Application.get())->templates();
        std::string path = need(templates.get())->item(templates->count() - 1);
        auto at = LastSeparator(path);
        return at == std::string::npos ? path : path.substr(at + 1);
    } catch (...) {
        ShowError("GetKvdName - ", 0);
        return {};
    }
}

// The name ends at its first dot: "C:/out/Atlas.jpg" gives "Atlas", and "a.b.jpg" gives "a". A
// path that ends in a separator gives an empty root.
std::string frmExport::GetRootNameFromPath(const std::string& path) {
    auto at = LastSeparator(path);
    std::string name = at == std::string::npos ? path : path.substr(at + 1);
    return name.substr(0, name.find('.'));
}

// The trailing separator is kept, so a root name can be appended as it is. Text without a
// separator has an empty path.
std::string frmExport::GetPathFromPathAndFilename(const std::string& path) {
    auto at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Valid means a separator that is not the first character, exactly one dot in the name, and an
// existing folder. "C:/out/Atlas.jpg" passes if "C:/out" exists; "Atlas.jpg", "/Atlas.jpg" and
// "C:/out/a.b.jpg" fail. The file itself need not exist.
bool frmExport::CheckForValidPath(const std::string& path) {
    try {
        auto at = LastSeparator(path);
        if (at == std::string::npos || at == 0)
            return false;
        std::string name = path.substr(at + 1);
        if (std::count(name.begin(), name.end(), '.') != 1)
            return false;
        return host::fs::pathExists(path.substr(0, at));
    } catch (...) {
        ShowError("CheckForValidPath - ", 0);
        return false;
    }
}

// valueType uses the registry's own type numbers: 1 text, 3 binary, 4 a 32-bit number. A missing
// key or value, a value of another type or one too long for the buffer gives defaultValue; an
// unsupported valueType throws, provided the key could be opened.
Variant frmExport::GetRegistryValue(HKEY hive, const std::string& keyPath,
                                    const std::string& valueName, std::int16_t valueType,
                                    const Variant& defaultValue) {
    HKEY key = 0;
    if (RegOpenKeyExA(hive, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return defaultValue;
    // Closes the key on each return below and when an exception leaves the switch.
    struct Closer {
        HKEY k;
        ~Closer() { RegCloseKey(k); }
    } closer{key};
    DWORD type = 0;
    switch (valueType) {
    case 1: {
        std::vector<BYTE> buffer(1024);
        DWORD size = DWORD(buffer.size());
        if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer.data(), &size) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return defaultValue;
        std::string text(reinterpret_cast<const char*>(buffer.data()), size);
        // The size reported by the registry normally counts the terminating null, so the text is
        // cut at the first null. Expandable strings are returned with their variables unexpanded.
        return Variant(text.substr(0, text.find('\0')));
    }
    case 3: {
        std::vector<BYTE> buffer(4096);
        DWORD size = DWORD(buffer.size());
        if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer.data(), &size) !=
                ERROR_SUCCESS ||
            type != REG_BINARY)
            return defaultValue;
        return Variant::bytes(buffer);
    }
    case 4: {
        BYTE buffer[4] = {};
        DWORD size = 4;
        if (RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer, &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != 4)
            return defaultValue;
        // Copied with memcpy because the byte buffer has no alignment guarantee for a 32-bit
        // integer.
        std::int32_t n;
        std::memcpy(&n, buffer, 4);
        return Variant(n);
    }
    default:
        throw host::Error(1001, "", "Unsupported value type");
    }
}

// Updates values under an existing key: the key is opened, not created, so when it is missing
// nothing is stored and the caller is not told.
void frmExport::SetRegistryValue(HKEY hive, const std::string& keyPath,
                                 const std::string& valueName, std::int16_t valueType,
                                 const Variant& value) {
    HKEY key = 0;
    if (RegOpenKeyExA(hive, keyPath.c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    try {
        std::vector<BYTE> data;
        DWORD type = 0;
        if (valueType == 1 || valueType == 7) {
            std::string text = value.toText();
            data.assign(text.begin(), text.end());
            data.push_back(0);
            type = DWORD(valueType);
        } else if (valueType == 3) {
            data = value.toBytes();
            type = REG_BINARY;
        } else if (valueType == 4) {
            std::int32_t n = value.toInt32();
            data.resize(4);
            std::memcpy(data.data(), &n, 4);
            type = REG_DWORD;
        }
        // The type stays 0 for a valueType that no branch handles, and then nothing is written.
        if (type != 0)
            RegSetValueExA(key, valueName.c_str(), 0, type, data.data(), DWORD(data.size()));
    } catch (...) {
        // Nothing is reported.
    }
    RegCloseKey(key);
}

void frmExport::cmdBrowse_Click() {
    if (running())
        return;
    try {
        host::ui::FileDialog request;
        std::string filters;
        for (auto& [key, exporter] : m_exporters) {
            std::string filter = exporter->filter();
            if (filter.empty())
                continue;
            if (!filters.empty())
                filters += "|";
            filters += filter;
        }
        request.filters = filters;
        // File dialog filters count from 1 and combo rows from 0. Both lists follow m_exporters
        // and skip empty filters, so row 2 is filter 3 as long as each filter holds one entry.
        request.filterIndex = cboSaveAsType->currentIndex() + 1;
        if (request.filterIndex < 1)
            request.filterIndex = 1;
        request.title = "Export";
        request.proposedName = m_sRootName + m_sExtension;
        // The local reference keeps the frame alive while the file dialog is open. The panel may
        // release or reuse it meanwhile, and ShowFrame then leaves it alone.
        auto frame = ExportFrame;
        ShowFrame(frame, false);
        // An empty choice means the user cancelled, and the file name stays as it was. A chosen
        // path goes through the text box so that txtFilename_Change splits it.
        auto choice = host::ui::service().saveFileName(request);
        if (choice)
            txtFilename->setText(QString::fromStdString(choice->path));
        ShowFrame(frame, true);
    } catch (...) {
        ShowError("cmdBrowse_Click - ", 0);
    }
}

void frmExport::cmdOptions_Click() {
    if (running())
        return;
    try {
        // A local reference keeps the exporter alive while the modal dialog runs. It is taken out
        // of the shared dialog before that is unloaded.
        auto exporter = m_pExporter;
        frmExportPropDlg& dialog = frmExportPropDlg::Instance();
        dialog.setExport(exporter.get());
        dialog.ShowModal(this);
        dialog.setExport(nullptr);
        frmExportPropDlg::UnloadInstance();
        // An exporter with several formats may report another filter after the options were
        // changed. setItemText does not change the current index, so cboSaveAsType_Click does not
        // run and the extension and file name are refreshed here by hand.
        if (exporter && exporter.as<IHostExporterFormats>()) {
            int index = cboSaveAsType->currentIndex();
            std::string entry = FilterEntryText(exporter->filter());
            cboSaveAsType->setItemText(index, QString::fromStdString(entry));
            m_sPath = GetPathFromPathAndFilename(txtFilename->text().toStdString());
            m_sExtension = ExtensionOfEntry(entry);
            txtFilename->setText(QString::fromStdString(m_sPath + m_sRootName + m_sExtension));
        }
    } catch (...) {
        frmExportPropDlg::UnloadInstance();
        ShowError("cmdOptions_Click - ", 0);
    }
}

// Reached from cancel, from the end of a run and from the last Run of a disposed form; the guard
// makes later calls do nothing. The exporters are released before ScheduleDelete, since the object
// itself may live on until a run has returned.
void frmExport::Unload() {
    if (unloaded())
        return;
    ReleaseHanded();
    m_pExporter = nullptr;
    m_exporters.clear();
    ScheduleDelete();
}

// Prepares the exporter for one page and returns the pixel rectangle through deviceFrame. On
// failure it shows the error with the step reached and returns false, and deviceFrame may then be
// unset.
bool frmExport::SetupToExport(IHostExporter* exporter, host::carto::DeviceRect& deviceFrame,
                              IHostActiveView* activeView, const std::string& fileName) {
    int step = 0;
    try {
        step = 1;
        auto bounds = host::geometry::newEnvelope(0, 0, 0, 0);
        step = 2;
        auto page = need(ComPtr<IHostActiveView>(activeView).as<IHostPageLayout>().get())->page();
        step = 3;
        // The size is multiplied by dots per inch below, so it must be read in inches. The page
        // keeps this unit afterwards.
        if (page->units() != host::geometry::unitInches)
            page->setUnits(host::geometry::unitInches);
        step = 4;
        auto size = page->querySize();
        step = 5;
        double dpi = need(exporter)->resolution();
        // A page of 8.5 by 11 inches at 300 dpi gives 2550 by 3300 pixels.
        bounds->putCoords(0, 0, dpi * size.width, dpi * size.height);
        step = 6;
        // Device coordinates are whole numbers, so the products are rounded to the nearest one;
        // the bounds above keep the fractions.
        deviceFrame = {0, 0, std::int32_t(std::nearbyint(dpi * size.width)),
                       std::int32_t(std::nearbyint(dpi * size.height))};
        step = 7;
        exporter->setPixelBounds(bounds.get());
        exporter->setExportFileName(fileName);
        step = 8;
        // The screen displays take over the exporter's resample ratio, or 1 when it has none.
        // cmdExport_Click puts the former ratio back after the last page.
        if (auto quality = ComPtr<IHostExporter>(exporter).as<IHostOutputQuality>())
            SetOutputQuality(activeView, quality->resampleRatio());
        else
            SetOutputQuality(activeView, 1);
        return true;
    } catch (...) {
        ShowError("SetupToExport - ", step);
        return false;
    }
}

namespace {
// A display without a quality interface is left as it is; a null view throws.
void SetRatio(IHostActiveView* view, std::int32_t ratio) {
    auto display = need(view)->screenDisplay();
    if (auto quality = display.as<IHostOutputQuality>())
        quality->setResampleRatio(ratio);
}
} // namespace

// A data frame view sets its own display. A layout sets its own and then that of each data frame
// placed on it, because each frame has a display of its own. Other views are left unchanged.
void frmExport::SetOutputQuality(IHostActiveView* activeView, std::int32_t ratio) {
    ComPtr<IHostActiveView> view(activeView);
    if (view.as<IHostDataFrame>()) {
        SetRatio(view.get(), ratio);
    } else if (view.as<IHostPageLayout>()) {
        SetRatio(view.get(), ratio);
        auto container = view.as<IHostGraphicsContainer>();
        need(container.get());
        // The container keeps the position of its enumeration, so it is rewound before next is
        // called.
        container->reset();
        while (auto element = container->next()) {
            if (auto frameElement = element.as<IHostDataFrameElement>())
                if (auto frame = frameElement->dataFrame())
                    SetRatio(frame.as<IHostActiveView>().get(), ratio);
            // User actions can run here, between two elements. Callers must not count on the
            // layout being unchanged afterwards.
            host::ui::service().processEvents();
        }
    }
}

// Converts the active view's height or width from screen pixels to exporter pixels. Another
// orientation text gives 0, and so does a failure, after its message.
double frmExport::ConvertToPixels(const std::string& orientation, IHostExporter* exporter) {
    try {
        auto transform = need(need(Application.get())->document()->activeView().get())
                             ->screenDisplay()
                             ->displayTransform();
        auto frame = transform->deviceFrame();
        double size = 0;
        if (orientation == "Height")
            size = std::abs(double(frame.top) - double(frame.bottom));
        else if (orientation == "Width")
            size = std::abs(double(frame.right) - double(frame.left));
        // Dividing by the screen resolution gives inches: 960 pixels at 96 dpi are 10 inches,
        // which make 3000 pixels at 300 dpi.
        return size / transform->resolution() * need(exporter)->resolution();
    } catch (...) {
        ShowError("ConvertToPixels - ", 0);
        return 0;
    }
}

// Outputs one page. A page that cannot be set up or drawn is skipped and the run goes on with the
// next, whereas an exception from here ends the whole run.
void frmExport::ExportPage(host::output::PageRun& run, IHostDocument* document,
                           IHostActiveView* view, IOruMapPage* page, IOruMapSeries* series,
                           const std::string& fileName, const std::string& status) {
    lblStatus->setText(QString::fromStdString(status));
    auto exporter = m_pExporter;
    host::carto::DeviceRect deviceFrame;
    // Setting the output quality lets messages through, and what the user does then (view
    // another page, say) changes the layout: so it comes before the drawing, and nothing
    // between the drawing and the recording below lets messages through.
    if (!SetupToExport(exporter.get(), deviceFrame, view, fileName))
        return;
    // DrawPage takes its arguments by address, so it gets local copies and cannot change the
    // caller's pointers.
    IHostDocument* docArg = document;
    IOruMapSeries* seriesArg = series;
    VARIANT_BOOL refresh = VARIANT_FALSE;
    // DrawPage has shown its own box when it fails; such a page is not output.
    if (FAILED(page->DrawPage(&docArg, &seriesArg, &refresh)))
        return;
    // Needed for each page, since the annotation groups shown for the page before would otherwise
    // be recorded with this one.
    ShowPageSpecificAnnotation(Application, model::PageNumber(page));
    // The page counts as output when its file is in place; a failed one stops the run.
    run.exportLayout(view, exporter.get(), fileName, exporter->resolution(), StampWhenOut(page));
}

// Steps are numbered so that the error box can say how far the run came. A return or an exception
// before CloseAfterRun leaves the form open for another try.
void frmExport::cmdExport_Click() {
    if (running() || unloaded())
        return;
    // Declared first and so destroyed last: the form counts as running until the other locals are
    // gone, on each way out.
    Run run(*this);
    // What the run uses stays alive while it lets messages through.
    auto app = Application;
    auto frame = ExportFrame;
    auto book = aRazIdoZure;
    auto series = aOruMapSeries;
    auto single = aOruMapPage;
    auto exporter = m_pExporter;
    int step = 0;
    try {
        step = 1;
        std::string path = txtFilename->text().toStdString();
        if (path.empty() || !CheckForValidPath(path)) {
            host::ui::messageBox("You have not typed in a valid path!!!");
            return;
        }
        step = 2;
        auto pointer = host::framework::HostMousePointer::create();
        pointer->setPointer(2);
        step = 3;
        auto document = need(app.get())->document();
        // The name parts are copied because the text box can change them while messages are let
        // through. Every file of the run thus gets the same base, such as "C:/out/Atlas".
        std::string baseName = m_sPath + m_sRootName;
        std::string extension = m_sExtension;
        std::string rootName = m_sRootName;
        step = 4;
        if (!exporter) {
            host::ui::messageBox("No export object!!!");
            return;
        }
        step = 5;
        // The folder and the exporter name are remembered only where a non-empty value is already
        // stored; otherwise the registry stays untouched.
        if (!GetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "WorkingDirectory", 1, "")
                 .toText()
                 .empty())
            SetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "WorkingDirectory", 1, m_sPath);
        if (!GetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "LastExporter", 1, "")
                 .toText()
                 .empty())
            SetRegistryValue(HKEY_CURRENT_USER, ExportDlgKey, "LastExporter", 1, exporter->name());
        step = 6;
        auto layoutView = document->pageLayout().as<IHostActiveView>();
        // Pages are drawn into the layout, so it must be the active view. The view is read again
        // afterwards to get the one now active.
        if (!host::com::sameObject(document->activeView().get(), layoutView.get()))
            document->setActiveView(layoutView);
        auto view = document->activeView();
        step = 7;
        std::vector<ComPtr<IOruMapPage>> pages;
        step = 8;
        // Read before the first page, because SetupToExport changes the ratio for each page.
        // Displays without the quality interface count as 1.
        std::int32_t savedRatio = 1;
        if (auto quality = view->screenDisplay().as<IHostOutputQuality>())
            savedRatio = quality->resampleRatio();
        step = 9;
        bool enabledOnly = chkDisabled->isChecked();
        // False means that the typed list named no page and the user has been told, so the run
        // ends with the form still open.
        if (!PagesToOutput(single, book, series.get(), optAll->isChecked(), optPages->isChecked(),
                           txtPages->text().toStdString(), enabledOnly, pages))
            return;
        step = 10;
        // Cancelled, with the files of the pages not yet reported, when the run fails.
        host::output::PageRun pageRun;
        if (!pages.empty()) {
            // Raised once before the first page, since the flags depend on the series and not on
            // the page.
            RaisePageEffectFlags(series.get());
            for (auto& page : pages) {
                // With base "C:/out/Atlas", extension ".jpg" and a name part "A1" the file is
                // "C:/out/Atlas_A1.jpg". FileNamePart is given the text around the name as well.
                std::string name =
                    FileNamePart(model::PageName(page.get()), baseName + "_", extension);
                ExportPage(pageRun, document.get(), view.get(), page.get(), series.get(),
                           baseName + "_" + name + extension,
                           "Exporting to " + rootName + "_" + name + extension + " ...");
            }
            // A page's file that cannot be written fails this step, whenever its worker ends.
            pageRun.finish();
        }
        step = 11;
        // A book is output series by series with all their pages; of the page range controls only
        // the disabled-pages box counts.
        if (book) {
            std::int32_t count = model::ContentCount(book.get());
            for (std::int32_t j = 0; j < count; ++j) {
                auto each = model::ContentItem(book.get(), j);
                auto seriesPages = SeriesPages(need(each.get()), enabledOnly);
                RaisePageEffectFlags(each.get());
                for (auto& page : seriesPages) {
                    // The zero-based series number keeps equal page names of different series
                    // apart: page "A1" becomes "Atlas_series_0_A1.jpg" in the first series and
                    // "Atlas_series_1_A1.jpg" in the second.
                    std::string prefix = "_series_" + std::to_string(j) + "_";
                    std::string part =
                        prefix +
                        FileNamePart(model::PageName(page.get()), baseName + prefix, extension) +
                        extension;
                    ExportPage(pageRun, document.get(), view.get(), page.get(), each.get(),
                               baseName + part, "Exporting to " + rootName + part);
                }
            }
        }
        // Has to come before finishAll: the exporter may be ended only when no page is still being
        // written with it.
        pageRun.finish();
        step = 12;
        if (auto end = exporter.as<IHostExporterEnd>())
            end->finishAll();
        step = 13;
        // Sets the layout and its data frames back to the one ratio saved from the layout's
        // display.
        SetOutputQuality(view.get(), savedRatio);
        step = 14;
        lblStatus->setText("");
        // The form is unloaded here but not yet deleted, because run is still alive; its
        // destructor schedules the deletion. The local frame reference is passed on because Unload
        // releases ExportFrame.
        CloseAfterRun(frame);
    } catch (...) {
        // pageRun was destroyed when the exception left the try block, so its pending pages are
        // already cancelled when the error box appears.
        lblStatus->setText("");
        ShowError("cmdExport_Click - ", step);
    }
}

} // namespace kolt
