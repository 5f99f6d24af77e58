// The page layout: the page, its elements in z-order, the element selection, and the
// layout as a view in page units.
#include "host/carto/CartoInternal.h"

#include <algorithm>
#include <cmath>

namespace host::carto {
namespace {

using namespace detail;
namespace geo = host::geometry;

using ElementEnum = VectorEnum<IHostElementEnum, IHostElement>;

// Sheet geometry of a printer's paper, inches, in the paper's orientation.
struct Sheet {
    double paperWidth = 8.5, paperHeight = 11;
    // Inches from the sheet's lower-left corner, y up; deviceBounds flips it to get the top
    // margin.
    Box printable{0, 0, 8.5, 11};
};

// Page units per inch, exact for the units pages use (2.54 cm, 72 points to the inch), so a
// change of units and back gives the same numbers.
double unitsPerInch(int units) {
    switch (units) {
    case geo::unitInches:
        return 1;
    case geo::unitPoints:
        return 72;
    case geo::unitCentimeters:
        return 2.54;
    case geo::unitMillimeters:
        return 25.4;
    case geo::unitDecimeters:
        return 0.254;
    case geo::unitMeters:
        return 0.0254;
    default:
        // Any other unit goes through its length in metres: 0.0254 m to the inch divided by the
        // metres in one unit.
        return 0.0254 / scaleMetersPerUnit(units);
    }
}

// Reads the printer's paper into inches. A printable area without positive width and height is
// replaced by the whole paper, so the tiling and scaling that divide by these sides do not start
// from an empty sheet.
Sheet sheetOf(const ComPtr<IHostPrinter>& printer) {
    host::com::need(printer.get());
    auto paper = host::com::need(printer->paper().get());
    Sheet s;
    Size size = paper->querySize();
    s.paperWidth = size.width;
    s.paperHeight = size.height;
    Box p = paper->printableBounds();
    s.printable = (p.width() > 0 && p.height() > 0) ? p : Box{0, 0, size.width, size.height};
    return s;
}

// One object answers as layout, view, container, selection and page, which is why page() and
// graphicsContainer() hand back the object itself. Page size and element geometry are both in
// units_, so a change of units has to convert them together. Printer measurements and overlaps are
// inches and are converted where they meet the page.
class PageLayout final : public Object<IHostPageLayout, IHostActiveView, IHostGraphicsContainer,
                                       IHostGraphicsSelection, IHostLayoutPage, ILayoutInternal> {
public:
    PageLayout() {
        transform_ = makeObject<ViewTransform>(true);
        // The display shares this transform, so later changes to the view reach it without being
        // passed on.
        display_ = makeObject<ScreenDisplay>(transform_);
        list_.onAdd = [this](const ComPtr<IHostElement>& e) {
            if (auto f = e.as<IHostDataFrameElement>()) {
                auto frame = f->dataFrame();
                // Units go first: the geometry set next is turned into a frame size by means of
                // them, and the shown_ hook should meet a frame that is already sized.
                frame.as<IDataFrameInternal>()->setPageUnits(units_);
                // The element pushes its size again now that the units are known.
                e->setGeometry(e->geometry());
                // The hook is empty until setFrameHooks runs; a frame added before that is not
                // announced.
                if (shown_)
                    shown_(frame);
            }
        };
        list_.onDelete = [this](const ComPtr<IHostElement>& e) {
            unselectElement(e);
            // Several elements may show one data frame, so hidden_ runs only when showsFrame finds
            // no element left with it. An element still in list_ at this point would be found by
            // that walk and keep the hook from running.
            if (auto f = e.as<IHostDataFrameElement>())
                if (hidden_ && !showsFrame(f->dataFrame()))
                    hidden_(f->dataFrame());
        };
        resetView();
    }

    // IHostPageLayout
    ComPtr<IHostLayoutPage> page() override { return ComPtr<IHostLayoutPage>(this); }
    ComPtr<IHostDataFrame> focusedFrame() const override { return focused_; }

    // IHostActiveView
    void refresh() override { log_.refresh(); }
    void partialRefresh(int phase, const ComPtr<IUnknown>&,
                        const ComPtr<IHostEnvelope>& area) override {
        log_.partial(phase, area);
    }
    ComPtr<IHostDisplay> screenDisplay() override { return display_; }
    ComPtr<IHostEnvelope> extent() const override { return transform_->visibleBounds(); }
    void setExtent(const ComPtr<IHostEnvelope>& e) override { transform_->setVisibleBounds(e); }
    // The whole page with its lower-left corner at 0,0, whatever part of it the view currently
    // shows.
    ComPtr<IHostEnvelope> fullExtent() const override {
        return geo::newEnvelope(0, 0, width_, height_);
    }
    ComPtr<IHostDataFrame> focusMap() const override { return focused_; }
    void contentsChanged() override {}
    ComPtr<IHostGraphicsContainer> graphicsContainer() override {
        return ComPtr<IHostGraphicsContainer>(this);
    }
    void output(std::int32_t hdc, double dpi, const DeviceRect& rect,
                const ComPtr<IHostEnvelope>& bounds,
                const ComPtr<IHostTrackCancel>& tracker) override {
        outputView(this, nullptr, hdc, dpi, rect, bounds, tracker);
    }
    int refreshCount() const override { return log_.count(); }
    std::vector<RefreshRecord> partialRefreshes() const override { return log_.records(); }
    void clearRefreshLog() override { log_.clear(); }
    void setRefreshListener(std::function<void(const RefreshRecord&)> l) override {
        log_.setListener(std::move(l));
    }

    // IHostGraphicsContainer
    PV_CARTO_FORWARD_CONTAINER(list_)

    // IHostGraphicsSelection
    void clearSelection() override { selection_.clear(); }
    int selectedCount() const override { return int(selection_.size()); }
    ComPtr<IHostElement> selectedElement(int i) const override {
        if (i < 0 || i >= int(selection_.size()))
            fail(E_INVALIDARG, "IHostGraphicsSelection", "Bad element index");
        return selection_[std::size_t(i)];
    }
    ComPtr<IHostElementEnum> selectedElements() const override {
        return makeObject<ElementEnum>(selection_);
    }
    // Selecting an element twice leaves one entry, and indexes follow the order of selection, not
    // the drawing order. Membership goes by object identity.
    void selectElement(const ComPtr<IHostElement>& e) override {
        if (!list_.contains(e))
            fail(E_INVALIDARG, "IHostGraphicsSelection", "Element is not on the layout");
        if (!isSelected(e))
            selection_.push_back(e);
    }
    // An element that is not selected is ignored, so the delete callback can call this without
    // checking first.
    void unselectElement(const ComPtr<IHostElement>& e) override {
        std::erase_if(selection_, [&](auto& x) { return host::com::sameObject(x.get(), e.get()); });
    }

    // IHostLayoutPage
    int units() const override { return units_; }
    // Keeps the physical size of the page and its elements and changes the numbers. From inches to
    // centimetres f is 2.54, so 8.5 x 11 becomes 21.59 x 27.94. Asking for the current units
    // returns early and leaves the view as it is.
    void setUnits(int units) override {
        if (units == units_)
            return;
        double f = unitsPerInch(units) / unitsPerInch(units_);
        width_ *= f;
        height_ *= f;
        units_ = units;
        auto origin = geo::newPoint(0, 0);
        for (auto& e : list_.items()) {
            // The frame must know the new units before its element is scaled, or the new numbers
            // would be read in the old units.
            if (auto f2 = e.as<IHostDataFrameElement>())
                f2->dataFrame().as<IDataFrameInternal>()->setPageUnits(units);
            e.as<IHostTransform>()->scale(origin, f, f);
        }
        transform_->setUnits(units_);
        resetView();
    }
    Size querySize() const override { return {width_, height_}; }
    // Elements keep their positions; only the page and the view change. Writing the test as !(w >
    // 0) also rejects NaN, which w <= 0 would let through.
    void putCustomSize(double w, double h) override {
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
            fail(E_INVALIDARG, "IHostLayoutPage", "The page size must be positive");
        width_ = w;
        height_ = h;
        resetView();
    }
    // Derived from the sides and not stored; a square page counts as portrait.
    int orientation() const override {
        return width_ > height_ ? orientationLandscape : orientationPortrait;
    }
    void setOrientation(int v) override {
        if (v != orientationPortrait && v != orientationLandscape)
            fail(E_INVALIDARG, "IHostLayoutPage", "Invalid orientation");
        if (v != orientation())
            putCustomSize(height_, width_);
    }
    int pageToPrinterMapping() const override { return mapping_; }
    void setPageToPrinterMapping(int v) override {
        if (v < mappingProceed || v > mappingTile)
            fail(E_INVALIDARG, "IHostLayoutPage", "Invalid page-to-printer mapping");
        mapping_ = v;
    }
    std::int16_t printerPageCount(const ComPtr<IHostPrinter>& printer,
                                  double overlap) const override {
        // Without tiling the job is one sheet, and neither printer nor overlap is looked at.
        if (mapping_ != mappingTile)
            return 1;
        auto [cols, rows] = tiles(sheetOf(printer), overlap);
        return std::int16_t(cols * rows);
    }
    // Where the given tile lands on the device, in pixels with y down. The size comes from the
    // page part that pageBounds returns, so a clipped last tile gets a smaller rectangle instead
    // of a stretched one.
    DeviceRect deviceBounds(const ComPtr<IHostPrinter>& printer, int tile, double overlap,
                            double dpi) const override {
        Sheet s = sheetOf(printer);
        double sw = s.printable.width(), sh = s.printable.height();
        double w = sw, h = sh;
        if (mapping_ == mappingScale) {
            double pw = inches(width_), ph = inches(height_);
            // The smaller ratio keeps the proportions and fits both sides. For an 8.5 x 11 inch
            // page on an 8 x 10.5 printable area, k is 8 / 8.5, about 0.941, giving 8 x 10.35. A
            // page smaller than the sheet is enlarged.
            double k = std::min(sw / pw, sh / ph);
            w = pw * k;
            h = ph * k;
        } else {
            Box part = boxOf(pageBounds(printer, tile, overlap).get());
            w = inches(part.width());
            h = inches(part.height());
        }
        double left = 0, top = 0;
        // Other printers count pixels from the paper's corner, so the margins are added. With 11
        // inch paper, yMax 10.75 and 300 dpi, top is 75.
        if (!printer.as<IHostZeroOriginPrinter>()) {
            left = s.printable.xMin * dpi;
            top = (s.paperHeight - s.printable.yMax) * dpi;
        }
        return {std::int32_t(std::lround(left)), std::int32_t(std::lround(top)),
                std::int32_t(std::lround(left + w * dpi)),
                std::int32_t(std::lround(top + h * dpi))};
    }
    // The part of the page that goes on one sheet, in page units. Tile is 1-based and matters only
    // when tiling; a mapping that neither scales nor tiles gives the sheet-sized piece at the
    // page's top-left corner.
    ComPtr<IHostEnvelope> pageBounds(const ComPtr<IHostPrinter>& printer, int tile,
                                     double overlap) const override {
        Sheet s = sheetOf(printer);
        if (mapping_ == mappingScale)
            return geo::newEnvelope(0, 0, width_, height_);
        double sw = pageUnits(s.printable.width()), sh = pageUnits(s.printable.height());
        int col = 0, row = 0;
        if (mapping_ == mappingTile) {
            auto [cols, rows] = tiles(s, overlap);
            if (tile < 1 || tile > cols * rows)
                fail(E_INVALIDARG, "IHostLayoutPage", "Bad tile number");
            col = (tile - 1) % cols;
            row = (tile - 1) / cols;
            // Only the step between sheets shrinks by the overlap; each sheet still spans the full
            // printable size, so neighbours repeat that strip. A 20 inch wide page with 8 inch
            // printable width and 0.5 overlap steps by 7.5: sheets cover 0-8, 7.5-15.5 and 15-20.
            sw -= pageUnits(overlap);
            sh -= pageUnits(overlap);
        }
        // Sheets run in rows from the page's top-left corner; the last ones are clipped.
        double xMin = col * sw, yMax = height_ - row * sh;
        double xMax = std::min(width_, xMin + pageUnits(s.printable.width()));
        double yMin = std::max(0.0, yMax - pageUnits(s.printable.height()));
        return geo::newEnvelope(xMin, yMin, xMax, yMax);
    }

    // ILayoutInternal
    void setFrameHooks(std::function<void(const ComPtr<IHostDataFrame>&)> shown,
                       std::function<void(const ComPtr<IHostDataFrame>&)> hidden) override {
        shown_ = std::move(shown);
        hidden_ = std::move(hidden);
    }
    void setFocusedFrame(const ComPtr<IHostDataFrame>& f) override { focused_ = f; }

private:
    bool isSelected(const ComPtr<IHostElement>& e) const {
        return std::any_of(selection_.begin(), selection_.end(),
                           [&](auto& x) { return host::com::sameObject(x.get(), e.get()); });
    }
    bool showsFrame(const ComPtr<IHostDataFrame>& frame) const {
        for (auto& e : list_.items())
            if (auto f = e.as<IHostDataFrameElement>())
                if (host::com::sameObject(f->dataFrame().get(), frame.get()))
                    return true;
        return false;
    }
    double inches(double v) const { return v * scaleMetersPerUnit(units_) / 0.0254; }
    double pageUnits(double inchValue) const {
        return inchValue * 0.0254 / scaleMetersPerUnit(units_);
    }
    // Columns, then rows. All lengths here are inches, and an overlap as large as a printable side
    // is refused because the step would be zero or less.
    std::pair<int, int> tiles(const Sheet& s, double overlap) const {
        double sw = s.printable.width() - overlap, sh = s.printable.height() - overlap;
        if (!(sw > 0) || !(sh > 0))
            fail(E_INVALIDARG, "IHostLayoutPage", "The overlap leaves no room on the sheet");
        // A side that fits the paper takes one sheet: more would hold nothing but the strip
        // along the edge that the printer's margin leaves out.
        auto count = [](double page, double paper, double printable) {
            if (page <= paper + 1e-9)
                return 1;
            // The small tolerance absorbs rounding from unit conversion, so a page exactly two
            // steps wide does not get a third, empty sheet.
            return std::max(1, int(std::ceil(page / printable - 1e-9)));
        };
        return {count(inches(width_), s.paperWidth, sw), count(inches(height_), s.paperHeight, sh)};
    }
    // Centres the page at actual size and drops any extent set before. Call it after changing
    // width_, height_ or units_, since the transform holds values computed from them. One page
    // metre shows 1 / m units, about 39.37 for inches.
    void resetView() {
        double m = scaleMetersPerUnit(units_);
        transform_->setUnits(units_);
        transform_->setFrameMeters(width_ * m, height_ * m);
        transform_->setCentreAndWorldPerPageMeter(width_ / 2, height_ / 2, 1.0 / m);
    }

    ElementList list_;
    std::vector<ComPtr<IHostElement>> selection_;
    ComPtr<ViewTransform> transform_;
    ComPtr<ScreenDisplay> display_;
    RefreshLog log_;
    ComPtr<IHostDataFrame> focused_;
    std::function<void(const ComPtr<IHostDataFrame>&)> shown_, hidden_;
    int units_ = geo::unitInches;
    // In units_, so the three values must change together.
    double width_ = 8.5, height_ = 11;
    int mapping_ = mappingProceed;
};

} // namespace

namespace detail {
ComPtr<IHostPageLayout> createPageLayout() {
    // The cast picks one interface of the several the class has. The temporary from makeObject
    // lives to the end of the expression, so the object still exists when the returned pointer is
    // built.
    return ComPtr<IHostPageLayout>(static_cast<IHostPageLayout*>(makeObject<PageLayout>().get()));
}
} // namespace detail

} // namespace host::carto
