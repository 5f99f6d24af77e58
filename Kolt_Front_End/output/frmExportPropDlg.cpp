/*
 * Hosts the host's property page for one exporter in a modal dialog and saves or undoes what is
 * edited there. setExport must come before ShowModal, because Form_Load reads the exporter's
 * stored options, finds a page that applies to it and takes the page's window in. Both button
 * handlers end in Finish, which tears the page down, and the exporter stays held until setExport
 * is called again.
 */
#include "Kolt_Front_End/output/frmExportPropDlg.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/output/frmExport.h"
#include "host/com/Runtime.h"
#include "host/framework/Handles.h"
#include "host/framework/UiService.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kolt {

using host::ComPtr;
using host::com::need;

namespace {
constexpr const char* PageCategory = "{AE54680B-8099-4A93-8C29-6D727FBCF11A}";
// The QPointer turns null by itself when the dialog is deleted, by UnloadInstance or by the owner
// that ShowModal made its parent, so Instance then makes a fresh one instead of returning a
// dangling pointer.
QPointer<frmExportPropDlg>& TheDialog() {
    static QPointer<frmExportPropDlg> dialog;
    return dialog;
}
} // namespace

std::string CLSIDToProgID(const std::string& clsid) {
    auto progId = host::com::progIdFromClsid(host::com::clsidFromString(clsid));
    return progId ? *progId : std::string();
}

frmExportPropDlg& frmExportPropDlg::Instance() {
    if (!TheDialog())
        TheDialog() = new frmExportPropDlg;
    return *TheDialog();
}

void frmExportPropDlg::UnloadInstance() {
    delete TheDialog().data();
}

frmExportPropDlg::frmExportPropDlg()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint),
      cmdOK(new QPushButton("OK", this)), cmdCancel(new QPushButton("Cancel", this)) {
    FrontEndModule::formMade();
    setObjectName("frmExportPropDlg");
    setWindowTitle("Dialog Caption");
    cmdOK->setObjectName("cmdOK");
    cmdCancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(buttons);
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmExportPropDlg::~frmExportPropDlg() {
    DestroyPageWindow(m_hWnd);
}

void frmExportPropDlg::setExport(IHostExporter* exporter) {
    m_pExporter = exporter;
    // Stays null when the exporter has no settings store: Form_Load then fails at its first step,
    // while OK and Cancel just skip the settings.
    m_pSettings = exporter ? ComPtr<IHostExporter>(exporter).as<IHostSettingsStore>() : nullptr;
}

void frmExportPropDlg::ShowModal(QWidget* owner) {
    if (owner)
        setParent(owner, windowFlags());
    Form_Load();
    // Set only after the load has succeeded, so closing after a failed load does not run Cancel.
    m_bShown = true;
    host::ui::service().execModal(this);
    // Closed any other way than by its buttons (a script, say): as Cancel.
    if (m_bShown)
        cmdCancel_Click();
}

void frmExportPropDlg::Form_Load() {
    need(m_pSettings.get())->restoreSettings(ExportObjectsParamsKey);
    m_pPage = CreatePropertyPage(m_pExporter.get());
    setWindowTitle(QString::fromStdString(m_pExporter->name() + " Export Properties"));
    m_pPage->setObject(m_pExporter.get());
    m_hWnd = m_pPage->hWnd();
    QWidget* window = host::framework::widget(m_hWnd);
    need(window);
    window->setParent(this);
    // Index 0 puts the page above the stretch and the button row made in the constructor.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, window);
    window->show();
    adjustSize();
}

// Walks the category and stops at the first page that applies to the exporter. The page returned
// is a new object of the same class, made through its programmatic identifier, not the one the
// category handed out.
ComPtr<IHostPropertyPage> frmExportPropDlg::CreatePropertyPage(IHostExporter* exporter) {
    auto category = host::com::create<IHostCategoryObjects>(CLSID_HostCategoryObjects);
    category->setCategory(host::com::newUid(PageCategory).get());
    ComPtr<IHostPropertyPage> found;
    while (auto object = category->next()) {
        auto page = object.template as<IHostPropertyPage>();
        if (page && page->applies(exporter)) {
            found = page;
            break;
        }
    }
    // With no page found this fails, as reading the class of nothing does.
    auto source = found.as<IHostClassIdSource>();
    need(source.get());
    std::string progId = CLSIDToProgID(source->classId()->value());
    return host::com::createByProgId<IHostPropertyPage>(progId);
}

void frmExportPropDlg::DestroyPageWindow(std::int32_t hWnd) {
    if (hWnd == 0)
        return;
    try {
        delete host::framework::widget(hWnd);
    } catch (...) {
        // Already gone.
    }
    if (hWnd == m_hWnd)
        m_hWnd = 0;
}

// Destroys the window before the page lets go of the exporter and is released. Clearing m_bShown
// keeps ShowModal and closeEvent from running Cancel after an OK, which would read the settings
// again.
void frmExportPropDlg::Finish() {
    DestroyPageWindow(m_hWnd);
    if (m_pPage)
        m_pPage->setObject(nullptr);
    m_pPage = nullptr;
    m_bShown = false;
    hide();
}

void frmExportPropDlg::cmdOK_Click() {
    if (m_pSettings)
        m_pSettings->storeSettings(ExportObjectsParamsKey);
    Finish();
}

void frmExportPropDlg::cmdCancel_Click() {
    if (m_pSettings)
        m_pSettings->restoreSettings(ExportObjectsParamsKey);
    Finish();
}

// A plain QWidget does not act on Escape as a QDialog does, so the key is handled here.
void frmExportPropDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmExportPropDlg::closeEvent(QCloseEvent* event) {
    if (m_bShown)
        cmdCancel_Click();
    QWidget::closeEvent(event);
}

} // namespace kolt
