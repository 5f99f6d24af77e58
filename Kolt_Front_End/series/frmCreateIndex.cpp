#include "Kolt_Front_End/series/frmCreateIndex.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "Kolt_Front_End/extension/ErrorHandling.h"
#include "Kolt_Front_End/extension/ModelAccess.h"
#include "Kolt_Front_End/extension/modGeneralFunctions.h"
#include "Kolt_Front_End/extension/modGlobals.h"
#include "host/carto/Carto.h"
#include "host/com/Variant.h"
#include "host/framework/UiService.h"
#include "host/framework/codes.h"
#include "host/geodatabase/codes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace kolt {

using host::ComPtr;
using host::com::need;

namespace {

constexpr const char* Separator = "-$$$$-";

// Closes the file on every path; a failed write or close is reported.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f)
            std::fclose(f);
    }
};

} // namespace

// The joined texts compared without being built: one entry is read as its value, then the
// separator, then its label.
bool frmCreateIndex::Entry::operator<(const Entry& other) const {
    const std::string_view sep = Separator;
    auto at = [&sep](const Entry& e, std::size_t i) -> int {
        if (i < e.value.size())
            return static_cast<unsigned char>(e.value[i]);
        i -= e.value.size();
        if (i < sep.size())
            return static_cast<unsigned char>(sep[i]);
        i -= sep.size();
        return i < e.label.size() ? static_cast<unsigned char>(e.label[i]) : -1;
    };
    // Most entries differ within their values, or share the value and differ in the label.
    const std::size_t common = std::min(value.size(), other.value.size());
    if (int c = std::memcmp(value.data(), other.value.data(), common))
        return c < 0;
    if (value.size() == other.value.size())
        return label < other.label;
    const std::size_t n =
        std::max(value.size() + label.size(), other.value.size() + other.label.size()) + sep.size();
    for (std::size_t i = common; i < n; ++i) {
        int a = at(*this, i), b = at(other, i);
        if (a != b)
            return a < b;
    }
    return false;
}

frmCreateIndex::frmCreateIndex()
    : QWidget(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    FrontEndModule::formMade();
    setObjectName("frmCreateIndex");
    setWindowTitle("Create Index");
    Label1 = new QLabel(
        "This dialog can be used to create an Index of the pages in the Map Series that "
        "features fall on.  Begin by selecting a layer and a field from that layer to use in the "
        "index.  When you click on the OK button, an alphabetical listing of the features (based "
        "on the values in the field you specify) will be written out to the file along with the "
        "pages in the Map Series the features can be found on.",
        this);
    Label1->setWordWrap(true);
    cmbLayer = new QComboBox(this);
    cmbLayer->setObjectName("cmbLayer");
    cmbFieldName = new QComboBox(this);
    cmbFieldName->setObjectName("cmbFieldName");
    txtOutput = new QLineEdit(this);
    txtOutput->setObjectName("txtOutput");
    txtOutput->setEnabled(false);
    cmdBrowse = new QPushButton("...", this);
    cmdBrowse->setObjectName("cmdBrowse");
    auto* indexBy = new QGroupBox("Index by:", this);
    auto* indexLayout = new QGridLayout(indexBy);
    optIndex[0] = new QRadioButton("Page Label", indexBy);
    optIndex[1] = new QRadioButton("Page Number (Number shown on Series list)", indexBy);
    txtPageNumber = new QLineEdit(indexBy);
    txtPageNumber->setObjectName("txtPageNumber");
    indexLayout->addWidget(optIndex[0], 0, 0, 1, 2);
    indexLayout->addWidget(optIndex[1], 1, 0, 1, 2);
    indexLayout->addWidget(new QLabel("Add this value to each page number:", indexBy), 2, 0);
    indexLayout->addWidget(txtPageNumber, 2, 1);
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0, 1, 3);
    layout->addWidget(new QLabel("Layer:", this), 1, 0);
    layout->addWidget(cmbLayer, 1, 1, 1, 2);
    layout->addWidget(new QLabel("Field:", this), 2, 0);
    layout->addWidget(cmbFieldName, 2, 1, 1, 2);
    layout->addWidget(new QLabel("Output to:", this), 3, 0);
    layout->addWidget(txtOutput, 3, 1);
    layout->addWidget(cmdBrowse, 3, 2);
    layout->addWidget(indexBy, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 5, 0, 1, 3);

    for (int i = 0; i < 2; ++i)
        QObject::connect(optIndex[i], &QRadioButton::clicked, this,
                         [this, i] { optIndex_Click(i); });
    QObject::connect(cmbLayer, &QComboBox::activated, this, [this] { cmbLayer_Click(); });
    QObject::connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    QObject::connect(txtPageNumber, &QLineEdit::textEdited, this,
                     [this] { txtPageNumber_KeyUp(); });
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmCreateIndex::~frmCreateIndex() = default;

void frmCreateIndex::Unload() {
    m_bLoaded = false;
    hide();
}

void frmCreateIndex::Load() {
    m_bLoaded = true;
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book)
            return;
        auto series = model::ContentItem(book.get(), 0);
        need(series.get());
        step = 2;
        optIndex[0]->setChecked(true);
        optIndex_Click(0);
        txtPageNumber->setText("0");
        step = 3;
        cmbLayer->clear();
        const QString indexLayer = QString::fromStdString(model::IndexLayerName(series.get()));
        auto frame = need(need(m_pApp->document().get())->focusMap().get());
        for (int i = 0; i < frame->layerCount(); ++i) {
            auto layer = frame->layer(i);
            auto featureLayer = layer ? layer.as<IFeatureLayer>() : nullptr;
            if (!featureLayer)
                continue;
            std::int32_t type = need(featureLayer->featureClass().get())->featureType();
            bool drawn = type != 11 && type != 12 && type != 13; // annotation, dimensions
            QString name = QString::fromStdString(layer->name());
            if (drawn && name.compare(indexLayer, Qt::CaseInsensitive) != 0)
                cmbLayer->addItem(name);
        }
        step = 4;
        if (cmbLayer->count() > 0) {
            cmbLayer->setCurrentIndex(0);
            cmbLayer_Click();
        }
        step = 5;
        SetFormTopmost(this);
    } catch (...) {
        ShowError("frmCreateIndex_Load - ", step);
    }
}

void frmCreateIndex::cmbLayer_Click() {
    int step = 0;
    try {
        step = 1;
        auto layer = FindFeatureLayerByName(cmbLayer->currentText().toStdString(), m_pApp);
        step = 2;
        cmbFieldName->clear();
        auto fields = model::Query<IHostRowClass>(need(layer->featureClass().get()))->fields();
        for (std::int32_t i = 0; i < need(fields.get())->fieldCount(); ++i) {
            auto field = fields->field(i);
            if (need(field.get())->type() == host::geodatabase::FieldTypeString)
                cmbFieldName->addItem(QString::fromStdString(field->name()));
        }
        if (cmbFieldName->count() > 0)
            cmbFieldName->setCurrentIndex(0);
        step = 3;
        UpdateOKButton();
    } catch (...) {
        ShowError("cmbLayer_Click - ", step);
    }
}

void frmCreateIndex::cmdBrowse_Click() {
    int step = 0;
    try {
        step = 1;
        host::ui::FileDialog request;
        request.title = "Specify output file to create";
        request.filters = "(*.txt)|*.txt";
        request.askOverwrite = true;
        auto choice = host::ui::service().saveFileName(request);
        step = 2;
        txtOutput->setText(choice ? QString::fromStdString(choice->path) : QString());
        UpdateOKButton();
    } catch (...) {
        ShowError("cmdBrowse_Click - ", step);
    }
}

void frmCreateIndex::optIndex_Click(int index) {
    txtPageNumber->setEnabled(index == 1);
    UpdateOKButton();
}

void frmCreateIndex::txtPageNumber_KeyUp() {
    if (txtPageNumber->text().isEmpty()) {
        cmdOK->setEnabled(false);
        return;
    }
    if (!host::com::isNumericText(txtPageNumber->text().toStdString()))
        txtPageNumber->setText("0");
    UpdateOKButton();
}

void frmCreateIndex::UpdateOKButton() {
    bool output = !txtOutput->text().isEmpty();
    if (optIndex[1]->isChecked())
        cmdOK->setEnabled(output && !txtPageNumber->text().isEmpty());
    else
        cmdOK->setEnabled(output);
}

void frmCreateIndex::cmdCancel_Click() {
    m_pApp = nullptr;
    Unload();
}

void frmCreateIndex::AddPageToMasterCollection(IAutomationCollection* values,
                                               const std::string& label) {
    int step = 0;
    try {
        step = 1;
        for (const std::string& value : host::com::collectionTexts(need(values))) {
            step = 2;
            // A multiset puts an entry after those equal to it.
            m_master.insert(Entry{value, label});
        }
    } catch (...) {
        ShowError("AddPageToMasterCollection - ", step);
    }
}

void frmCreateIndex::WriteIndex(const std::string& path, bool byNumber) {
    File out;
    out.f = std::fopen(path.c_str(), "wb");
    if (!out.f)
        throw host::Error(HRESULT(0x80040000u), "cmdOK_Click",
                          "The index file " + path + " cannot be written");
    auto write = [&](const std::string& value, const std::vector<std::string>& labels) {
        std::string line = value + ": ";
        for (std::size_t i = 0; i < labels.size(); ++i)
            line += (i ? ", " : "") + labels[i];
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), out.f) != line.size())
            throw host::Error(HRESULT(0x80040000u), "cmdOK_Click",
                              "The index file " + path + " could not be written completely");
    };
    bool current = false;
    std::string value;
    std::vector<std::string> labels;
    for (const Entry& entry : m_master) {
        if (!current || value.empty()) {
            current = true;
            value = entry.value;
            labels = {entry.label};
        } else if (entry.value == value) {
            if (byNumber) {
                long long n = std::stoll(entry.label);
                auto at = labels.begin();
                while (at != labels.end() && std::stoll(*at) <= n)
                    ++at;
                labels.insert(at, entry.label);
            } else {
                labels.push_back(entry.label);
            }
        } else {
            write(value, labels);
            value = entry.value;
            labels = {entry.label};
        }
    }
    if (current && !value.empty())
        write(value, labels);
    std::FILE* f = out.f;
    out.f = nullptr;
    if (std::fclose(f) != 0)
        throw host::Error(HRESULT(0x80040000u), "cmdOK_Click",
                          "The index file " + path + " could not be written completely");
}

void frmCreateIndex::cmdOK_Click() {
    int step = 0;
    try {
        step = 1;
        auto book = GetMapBookExtension(m_pApp);
        if (!book) {
            host::ui::messageBox("Map book was not found!!!");
            return;
        }
        step = 2;
        auto layer = FindFeatureLayerByName(cmbLayer->currentText().toStdString(), m_pApp);
        step = 3;
        const std::string field = cmbFieldName->currentText().toStdString();
        auto series = model::ContentItem(book.get(), 0);
        need(series.get());
        // Every page would report the missing field and an empty file replace the chosen one.
        if (field.empty()) {
            host::ui::messageBox("You did not pick a field to index!!!");
            return;
        }
        const bool byNumber = optIndex[1]->isChecked();
        const std::int32_t offset =
            byNumber ? host::com::Variant(txtPageNumber->text().toStdString()).toInt32() : 0;
        const std::int32_t count = model::PageCount(series.get());
        step = 4;
        host::ui::service().setScreenPointer(host::framework::ScreenHourglass);
        auto progress = need(need(m_pApp->statusBar().get())->progressBar().get());
        progress->setMessage("Index Creation:");
        auto range = model::Query<IHostProgressRange>(progress);
        range->setMinRange(0);
        range->setMaxRange(count);
        range->setStepValue(1);
        progress->setPosition(0);
        progress->show();
        step = 5;
        m_master.clear();
        for (std::int32_t i = 0; i < count; ++i) {
            step = 6;
            auto page = model::Page(series.get(), i);
            auto values = model::IndexPage(need(page.get()), layer.get(), field);
            std::string label = byNumber ? std::to_string(std::int64_t(offset) + i + 1)
                                         : model::PageName(page.get());
            AddPageToMasterCollection(values.get(), label);
            progress->step();
        }
        step = 7;
        WriteIndex(txtOutput->text().toStdString(), byNumber);
        step = 8;
        progress->hide();
        host::ui::service().setScreenPointer(host::framework::ScreenDefault);
        Unload();
    } catch (...) {
        host::ui::service().setScreenPointer(host::framework::ScreenDefault);
        ShowError("cmdOK_Click - ", step);
    }
}

} // namespace kolt
