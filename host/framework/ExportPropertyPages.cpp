/*
 * Builds the option pages for the exporters from one table and one page class. Each registered
 * factory makes a page bound to its table row, and the row decides whether a quality or format
 * control joins the resolution box. A page takes its exporter in setObject and builds its widget
 * on the first hWnd call; the two may come in either order, since both end in show, which copies
 * the exporter's values to the controls. User edits go straight to the exporter, with no separate
 * apply step.
 */
#include "host/framework/ExportPropertyPages.h"

#include "host/com/ComObject.h"
#include "host/com/Runtime.h"
#include "host/framework/Handles.h"
#include "host/output/Output.h"
#include "host/output/PropertyPage.h"
#include "host/output/codes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

#include <string>

namespace host::framework {

namespace {

struct PageKind {
    const char* exporter; // the name of the exporter the page applies to
    const char* progId;
    CLSID clsid;
    bool quality, format;
};

// Pages and factories keep references to these rows, which holds because the array has static
// storage.
constexpr PageKind Kinds[] = {
    {"PDF", "Plotvane.PdfPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A01}"), false, false},
    {"EPS", "Plotvane.PostScriptPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A02}"), false, true},
    {"SVG", "Plotvane.SvgPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A03}"), false, false},
    {"PNG", "Plotvane.PngPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A04}"), false, false},
    {"JPEG", "Plotvane.JpegPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A05}"), true, false},
    {"TIFF", "Plotvane.TiffPropertyPage", makeGuid("{6E0A3C11-2B7D-4E58-9A1F-0C3B5D7E9A06}"), false, false},
};

class ExportPropertyPage final
    : public com::ComObject<com::NoModule, IHostPropertyPage, IHostClassIdSource> {
public:
    explicit ExportPropertyPage(const PageKind& kind) : kind_(kind) {}
    ~ExportPropertyPage() override {
        // A window nobody took in is still the page's own.
        if (window_ && !window_->parentWidget())
            delete window_.data();
    }

    bool applies(IUnknown* object) override {
        auto exporter = ComPtr<IUnknown>(object).as<IHostExporter>();
        return exporter && exporter->name() == kind_.exporter;
    }
    void setObject(IUnknown* object) override {
        exporter_ = ComPtr<IUnknown>(object).as<IHostExporter>();
        show();
    }
    // The widget is made on demand. When a dialog has destroyed it, the QPointer reads null and
    // the next call builds a new one with a new handle.
    std::int32_t hWnd() override {
        if (!window_)
            make();
        return hwndOf(window_.data());
    }
    ComPtr<IHostUid> classId() const override { return com::newUid(kind_.clsid); }

private:
    void make() {
        window_ = new QWidget;
        window_->setObjectName("propertyPage");
        auto* form = new QFormLayout(window_);
        resolution_ = new QSpinBox(window_);
        resolution_->setObjectName("resolution");
        resolution_->setRange(1, 2400);
        resolution_->setSuffix(" dpi");
        form->addRow("Resolution:", resolution_);
        // Connected after setRange: a new spin box holds 0, so the range moves it to 1, and an
        // earlier connection would write that 1 to an exporter already set.
        QObject::connect(resolution_, &QSpinBox::valueChanged, window_, [this](int value) {
            if (exporter_ && !showing_)
                exporter_->setResolution(value);
        });
        if (kind_.quality) {
            quality_ = new QSpinBox(window_);
            quality_->setObjectName("quality");
            quality_->setRange(1, 100);
            form->addRow("Quality:", quality_);
            QObject::connect(quality_, &QSpinBox::valueChanged, window_, [this](int value) {
                if (auto options = exporter_.as<IHostExporterOptions>(); options && !showing_)
                    options->setOptionValue(output::setting::quality, value);
            });
        }
        if (kind_.format) {
            format_ = new QComboBox(window_);
            format_->setObjectName("format");
            format_->addItems({"Encapsulated PostScript", "PostScript"});
            form->addRow("Format:", format_);
            // The index is passed on as the format number and show reads it back the same way, so
            // the item order matters: 0 is Encapsulated PostScript, 1 is PostScript.
            QObject::connect(format_, &QComboBox::currentIndexChanged, window_, [this](int index) {
                if (auto formats = exporter_.as<IHostExporterFormats>(); formats && !showing_)
                    formats->setFormat(index);
            });
        }
        show();
    }
    // The controls show the exporter's options.
    void show() {
        if (!window_ || !exporter_)
            return;
        // setValue and setCurrentIndex emit their change signals at once, and the flag stops the
        // handlers from writing back. An exporter at 3000 dpi is shown clamped to 2400 but keeps
        // its 3000 until the user edits the box.
        showing_ = true;
        resolution_->setValue(int(exporter_->resolution()));
        if (quality_)
            if (auto options = exporter_.as<IHostExporterOptions>())
                quality_->setValue(options->optionValue(output::setting::quality));
        if (format_)
            if (auto formats = exporter_.as<IHostExporterFormats>())
                format_->setCurrentIndex(formats->format());
        showing_ = false;
    }

    const PageKind& kind_;
    ComPtr<IHostExporter> exporter_;
    QPointer<QWidget> window_;
    // The three controls are children of the window and die with it, so they are used only after
    // window_ has been tested.
    QSpinBox* resolution_ = nullptr;
    QSpinBox* quality_ = nullptr;
    QComboBox* format_ = nullptr;
    bool showing_ = false;
};

} // namespace

void registerExportPropertyPages() {
    for (const PageKind& kind : Kinds)
        com::registerFactory(
            kind.clsid, kind.progId,
            [&kind] {
                // detach and attach hand over the one reference makeObject gave, so the count
                // stays right.
                return ComPtr<IUnknown>::attach(static_cast<IHostPropertyPage*>(
                    com::makeObject<ExportPropertyPage>(kind).detach()));
            },
            {output::CATID_HostExportPropertyPages});
}

void unregisterExportPropertyPages() {
    for (const PageKind& kind : Kinds)
        com::unregisterFactory(kind.clsid);
}

} // namespace host::framework
