/*
 * Draws the active view into an image and turns mouse and key input into calls to the current tool
 * or into its own view tools. For the layout it keeps its own placement: zoom_ is pixels per page
 * unit, origin_ the pixel of the page's lower left corner, and a zoom_ of 0 asks for a new fit.
 * For the data view it keeps no placement and derives it from the map's display through mapFit().
 * listen() connects it to the document's refreshes and must run again for a new document. During a
 * rubber-band drag, track() runs a nested event loop that the mouse and key handlers feed and end.
 */
#include "ViewWidget.h"

#include "host/carto/Render.h"
#include "host/framework/Handles.h"
#include "host/framework/HostApplication.h"
#include "host/framework/codes.h"
#include "host/geodatabase/Geodatabase.h"
#include "host/geometry/Geometry.h"
#include "host/output/DeviceContexts.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cairo.h>

#include <cmath>

namespace plotvane {

using host::framework::HostApplication;

namespace {

constexpr double Margin = 16; // pixels around the fitted page

// Takes a set of buttons, so it serves both the one button of a press and those held during a
// move: left and right together give both bits.
int buttonOf(Qt::MouseButtons b) {
    int m = 0;
    if (b & Qt::LeftButton)
        m |= host::framework::ButtonLeft;
    if (b & Qt::RightButton)
        m |= host::framework::ButtonRight;
    if (b & Qt::MiddleButton)
        m |= host::framework::ButtonMiddle;
    return m;
}

int shiftOf(Qt::KeyboardModifiers k) {
    int s = 0;
    if (k & Qt::ShiftModifier)
        s |= host::framework::ShiftKey;
    if (k & Qt::ControlModifier)
        s |= host::framework::ControlKey;
    if (k & Qt::AltModifier)
        s |= host::framework::AltKey;
    return s;
}

// A cairo context over a QImage's pixels: both are native-endian premultiplied ARGB.
struct CairoOnImage {
    // Draws straight into the image's pixels without a copy, so the image must outlive this object
    // and keep its buffer. bits() first detaches an image that shares its data.
    explicit CairoOnImage(QImage& image)
        : surface(cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32,
                                                      image.width(), image.height(),
                                                      int(image.bytesPerLine()))),
          cr(cairo_create(surface)) {}
    ~CairoOnImage() {
        // The context goes before the surface it draws on, and the flush completes pending drawing
        // before Qt reads the pixels.
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

} // namespace

ViewWidget::ViewWidget(HostApplication& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("view");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and neither the cursor nor a
    // tool's onMouseMove would follow a free mouse.
    setMouseTracking(true);
    setMinimumSize(200, 150);
    listen();
    // The former surface is kept so that the destructor can put it back.
    previousSurface_ = host::framework::setTrackerSurface(this);
}

ViewWidget::~ViewWidget() {
    host::framework::setTrackerSurface(previousSurface_);
    // The listeners capture this widget, so the layout and the maps must drop them before it is
    // gone.
    auto doc = app_.document();
    if (!doc)
        return;
    if (auto layout = doc->pageLayout().as<IHostActiveView>())
        layout->setRefreshListener(nullptr);
    auto maps = doc->maps();
    for (int i = 0; i < maps->count(); ++i)
        maps->item(i).as<IHostActiveView>()->setRefreshListener(nullptr);
}

void ViewWidget::listen() {
    auto doc = app_.document();
    if (!doc)
        return;
    // The same listener goes to the layout and to each map, active or not, so a switch of view
    // needs no new registration. update() only queues a paint, so several refreshes in a row can
    // end in one drawing.
    auto repaint = [this](const host::carto::RefreshRecord&) {
        if (onRefresh)
            onRefresh();
        update();
    };
    if (auto layout = doc->pageLayout().as<IHostActiveView>())
        layout->setRefreshListener(repaint);
    auto maps = doc->maps();
    for (int i = 0; i < maps->count(); ++i)
        maps->item(i).as<IHostActiveView>()->setRefreshListener(repaint);
}

void ViewWidget::documentChanged() {
    zoom_ = 0;
    listen();
    update();
}

bool ViewWidget::layoutActive() const {
    auto doc = app_.document();
    if (!doc)
        return false;
    auto view = doc->activeView();
    // The kind of view is told by its interface: one that answers IHostPageLayout is the layout,
    // another counts as the data view.
    return view && view.as<IHostPageLayout>();
}

double ViewWidget::pageUnitsPerInch() const {
    auto doc = app_.document();
    switch (doc->pageLayout()->page()->units()) {
    case 7:
        return 25.4; // mm
    case 8:
        return 2.54; // cm
    case 2:
        return 72; // points
    case 9:
        return 0.0254; // m
    default:
        return 1; // inches
    }
}

void ViewWidget::fitPage() {
    auto size = app_.document()->pageLayout()->page()->querySize();
    // Written as a negated test so that NaN also returns here.
    if (!(size.width > 0) || !(size.height > 0))
        return;
    // The tighter side decides: a page of 8.5 by 11 in a widget of 1000 by 736 gives min(968 /
    // 8.5, 704 / 11) = 64. origin_ becomes (228, 720), and the page spans y 16 to 720. The lower
    // bound keeps zoom_ positive, as 0 means not fitted and deviceToPage() divides by it.
    double k = std::min((width() - 2 * Margin) / size.width, (height() - 2 * Margin) / size.height);
    zoom_ = std::max(k, 1e-6);
    origin_ = QPointF((width() - size.width * zoom_) / 2, (height() + size.height * zoom_) / 2);
}

// Page y grows upwards and device y downwards, hence the subtraction. With origin_ (228, 720) and
// zoom_ 64, page point (1, 1) lands on pixel (292, 656).
QPointF ViewWidget::pageToDevice(double x, double y) const {
    return {origin_.x() + x * zoom_, origin_.y() - y * zoom_};
}

QPointF ViewWidget::deviceToPage(QPointF p) const {
    return {(p.x() - origin_.x()) / zoom_, (origin_.y() - p.y()) / zoom_};
}

// Gives the centre, scale and rotation in radians at which the focus map is shown, or nullopt
// without a map or with empty bounds, so callers test it before use. The smaller ratio lets the
// whole bounds fit: 400 by 200 map units in 800 by 600 pixels give min(2, 3) = 2.
std::optional<ViewWidget::MapFit> ViewWidget::mapFit() const {
    auto frame = app_.document()->focusMap();
    if (!frame)
        return std::nullopt;
    auto t = frame.as<IHostActiveView>()->screenDisplay()->displayTransform();
    auto v = t->visibleBounds();
    if (!(v->width() > 0) || !(v->height() > 0))
        return std::nullopt;
    MapFit f;
    f.cx = (v->xMin() + v->xMax()) / 2;
    f.cy = (v->yMin() + v->yMax()) / 2;
    f.k = std::min(width() / v->width(), height() / v->height());
    f.rotation = t->rotation() * M_PI / 180;
    return f;
}

QPointF ViewWidget::deviceToMap(QPointF p) const {
    auto f = mapFit();
    if (!f)
        return {};
    // Undo the renderer's placement: centre, y flip, then the turn.
    double dx = (p.x() - width() / 2.0) / f->k, dy = -(p.y() - height() / 2.0) / f->k;
    // With centre (100, 50), k 2, a widget of 800 by 600 and a turn of 90 degrees, pixel (420,
    // 300) gives dx 10 and dy 0; turned back by -90 degrees, that is map point (100, 40).
    double c = std::cos(-f->rotation), s = std::sin(-f->rotation);
    return {f->cx + dx * c - dy * s, f->cy + dx * s + dy * c};
}

// Layers the picture from the bottom up: page or map, the tool's feedback, the selection, the
// rubber band. Cairo and QPainter take turns on the same image, so each one's scope matters.
QImage ViewWidget::render() {
    // At least one pixel each way, since an image of size zero has no buffer to draw on.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xd0, 0xd0, 0xd0));
    auto doc = app_.document();
    auto* renderer = host::carto::renderer();
    if (!doc || !renderer)
        return image;
    HostApplication::guarded("Drawing the view", [&] {
        if (layoutActive()) {
            // A resize, a new document or a full extent left zoom_ at 0; fitting here uses the
            // widget's size at the time of drawing.
            if (zoom_ <= 0)
                fitPage();
            auto size = doc->pageLayout()->page()->querySize();
            QPointF tl = pageToDevice(0, size.height), br = pageToDevice(size.width, 0);
            QRectF page(tl, br);
            {
                // The inner scope ends this painter before cairo opens the same pixels.
                QPainter p(&image);
                p.fillRect(page.translated(4, 4), QColor(0x80, 0x80, 0x80));
            }
            CairoOnImage c(image);
            host::carto::DeviceRect rect{
                std::int32_t(std::lround(page.left())), std::int32_t(std::lround(page.top())),
                std::int32_t(std::lround(page.right())), std::int32_t(std::lround(page.bottom()))};
            // Pixels per page unit times page units per inch gives pixels per inch: on a
            // centimetre page at zoom_ 40 that is 101.6.
            double dpi = zoom_ * pageUnitsPerInch();
            renderer->drawLayout(doc->pageLayout().get(), c.cr, dpi, rect, std::nullopt, nullptr);
        } else if (auto frame = doc->focusMap()) {
            CairoOnImage c(image);
            renderer->drawDataFrame(frame.get(), c.cr, 96, {0, 0, width(), height()}, std::nullopt,
                                    nullptr);
        }
    });
    // The current tool draws its feedback over the view.
    if (auto tool = app_.currentTool()) {
        CairoOnImage c(image);
        host::output::DeviceContext context{c.cr, host::output::SurfaceKind::image,
                                            double(image.width()), double(image.height()), 96};
        auto hdc = host::output::openDeviceContext(context);
        HostApplication::guarded("ITool::refresh", [&] { tool->refresh(std::int32_t(hdc)); });
        // Reached also when the tool's refresh failed, so the handle does not stay open; it must
        // be closed while the cairo context it refers to still exists.
        host::output::closeDeviceContext(hdc);
    }
    QPainter p(&image);
    drawSelection(p);
    if (band_) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(band_->normalized());
    }
    return image;
}

void ViewWidget::drawSelection(QPainter& painter) {
    if (!layoutActive())
        return;
    auto layout = app_.document()->pageLayout();
    auto selection = layout.as<IHostGraphicsSelection>();
    auto display = layout.as<IHostActiveView>()->screenDisplay();
    painter.setPen(QPen(QColor(0, 200, 255), 1, Qt::DashLine));
    for (int i = 0; selection && i < selection->selectedCount(); ++i) {
        auto b = selection->selectedElement(i)->queryBounds(display);
        if (!b || b->isEmpty())
            continue;
        // The top left corner on screen is xMin with yMax, because page y points up.
        painter.drawRect(
            QRectF(pageToDevice(b->xMin(), b->yMax()), pageToDevice(b->xMax(), b->yMin())));
    }
}

void ViewWidget::paintEvent(QPaintEvent*) {
    if (painting_)
        return; // a refresh from inside the drawing waits for the next paint
    painting_ = true;
    QImage image = render();
    painting_ = false;
    QPainter(this).drawImage(0, 0, image);
}

void ViewWidget::resizeEvent(QResizeEvent*) {
    // The old fit belongs to the old size, so the next drawing fits the page again; this also
    // drops a zoom or pan the user made. The data view needs nothing, as mapFit() reads the size
    // each time.
    zoom_ = 0;
}

void ViewWidget::fullExtent() {
    if (layoutActive()) {
        zoom_ = 0;
    } else if (auto frame = app_.document()->focusMap()) {
        auto view = frame.as<IHostActiveView>();
        auto full = view->fullExtent();
        if (full && !full->isEmpty())
            view->setExtent(full);
    }
    update();
}

void ViewWidget::zoom(double factor, std::optional<QPoint> about) {
    QPoint at = about.value_or(rect().center());
    if (layoutActive()) {
        if (zoom_ <= 0)
            fitPage();
        // Keeps the point under the mouse in place. With origin_ x 228 and zoom_ 64, a click at x
        // 292 is page x 1; at zoom_ 128 it would land on 356, so origin_ x moves by -64 to 164.
        QPointF page = deviceToPage(at);
        zoom_ *= factor;
        QPointF moved = pageToDevice(page.x(), page.y());
        origin_ += QPointF(at) - moved;
    } else if (auto frame = app_.document()->focusMap()) {
        auto view = frame.as<IHostActiveView>();
        auto e = view->extent();
        QPointF c = deviceToMap(at);
        // The data view is centred on the point instead. These are half sizes: an extent of 400 by
        // 200 at factor 2 becomes 200 by 100 around it.
        double w = e->width() / factor / 2, h = e->height() / factor / 2;
        view->setExtent(host::geometry::newEnvelope(c.x() - w, c.y() - h, c.x() + w, c.y() + h));
    }
    update();
}

void ViewWidget::panBy(QPoint delta) {
    if (layoutActive()) {
        origin_ += delta;
    } else if (auto frame = app_.document()->focusMap()) {
        auto f = mapFit();
        if (!f)
            return;
        // The difference of two converted points includes the map's turn and the y flip, while its
        // centre cancels out. A drag of 10 pixels to the right at k 2, without a turn, moves the
        // extent 5 units left, so the map follows the mouse.
        QPointF a = deviceToMap(QPoint(0, 0)), b = deviceToMap(delta);
        auto view = frame.as<IHostActiveView>();
        auto e = view->extent();
        double dx = a.x() - b.x(), dy = a.y() - b.y();
        view->setExtent(host::geometry::newEnvelope(e->xMin() + dx, e->yMin() + dy, e->xMax() + dx,
                                                    e->yMax() + dy));
    }
    update();
}

void ViewWidget::selectElementAt(QPoint p) {
    auto doc = app_.document();
    auto layout = doc->pageLayout();
    auto selection = layout.as<IHostGraphicsSelection>();
    auto display = layout.as<IHostActiveView>()->screenDisplay();
    QPointF at = deviceToPage(p);
    // Three pixels in page units, about 0.047 at zoom_ 64, so that thin elements can be hit.
    double slack = 3 / zoom_;
    // Cleared before the search, so a click beside the elements leaves nothing selected.
    selection->clearSelection();
    auto elements = layout.as<IHostGraphicsContainer>()->elements();
    // Goes from the last element back and stops at the first hit, so where elements overlap the
    // later one in the container is taken.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        auto b = (*it)->queryBounds(display);
        if (!b || b->isEmpty())
            continue;
        if (at.x() >= b->xMin() - slack && at.x() <= b->xMax() + slack &&
            at.y() >= b->yMin() - slack && at.y() <= b->yMax() + slack) {
            selection->selectElement(*it);
            // A click on a map frame makes its map the focus map.
            if (auto framed = it->as<IHostDataFrameElement>())
                if (auto frame = framed->dataFrame())
                    doc->setFocusMap(frame);
            break;
        }
    }
    update();
}

void ViewWidget::selectFeaturesAt(QPoint p) {
    auto frame = app_.document()->focusMap();
    auto f = mapFit();
    if (!frame || !f)
        return;
    QPointF at = deviceToMap(p);
    // Three pixels each way in map units: at k 2 the search box is 3 units wide.
    double r = 3 / f->k;
    auto box = host::geometry::newEnvelope(at.x() - r, at.y() - r, at.x() + r, at.y() + r);
    auto shape = host::geometry::newRectangle(box);
    frame->clearSelection();
    auto layers = frame->layers(nullptr, true);
    while (auto layer = layers->next()) {
        // Layers that are switched off, or that lack a feature selection, are passed over; the
        // others are searched with the same box, so one click can select in several layers.
        auto selection = layer.as<IHostFeatureSelection>();
        if (!layer->visible() || !selection || !layer.as<IFeatureLayer>())
            continue;
        auto filter = host::geodatabase::createSpatialFilter();
        filter->setGeometry(shape.as<IHostGeometry>().get());
        selection->selectFeatures(filter.as<IHostQueryFilter>(), 0, false);
    }
    update();
}

// ---- input: the current tool first, else the host's own tools -------------------------

std::optional<host::carto::Box> ViewWidget::track(IHostDisplay*, IHostSymbol*) {
    // Only from a press under way (a tool's mouse down): nothing else ends the drag.
    if (trackLoop_ || QGuiApplication::mouseButtons() == Qt::NoButton)
        return std::nullopt;
    // band_ is set before trackLoop_ and reset after it is cleared, because the mouse handlers use
    // band_ without a test whenever trackLoop_ is set.
    band_ = QRect(pressAt_, pressAt_);
    trackCancelled_ = false;
    QEventLoop loop;
    trackLoop_ = &loop;
    // Holds the calling tool here while events still flow: moves stretch band_, and a release or
    // Escape ends the loop.
    loop.exec();
    trackLoop_ = nullptr;
    QRect r = band_->normalized();
    band_.reset();
    update();
    if (trackCancelled_)
        return std::nullopt;
    bool layout = layoutActive();
    std::optional<host::carto::Box> box;
    // In a turned map the rectangle's sides are not parallel to the axes, so two opposite corners
    // would not bound it; the box is grown over all four.
    for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        QPointF w = layout ? deviceToPage(corner) : deviceToMap(corner);
        if (!box)
            box = host::carto::Box{w.x(), w.y(), w.x(), w.y()};
        box->xMin = std::min(box->xMin, w.x());
        box->yMin = std::min(box->yMin, w.y());
        box->xMax = std::max(box->xMax, w.x());
        box->yMax = std::max(box->yMax, w.y());
    }
    return box;
}

void ViewWidget::mousePressEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    // Stored before the tool is called, since its onMouseDown may start track(), which begins the
    // band at this point. A further press during a drag also stores its position but goes no
    // further.
    pressAt_ = p;
    if (trackLoop_)
        return;
    if (auto tool = app_.currentTool()) {
        HostApplication::guarded("ITool::onMouseDown", [&] {
            tool->onMouseDown(buttonOf(e->button()), shiftOf(e->modifiers()), p.x(), p.y());
        });
        update();
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    HostApplication::guarded("View", [&] {
        switch (tool_) {
        case HostTool::SelectElements:
            if (layoutActive())
                selectElementAt(p);
            break;
        case HostTool::SelectFeatures:
            if (!layoutActive())
                selectFeaturesAt(p);
            break;
        case HostTool::ZoomIn:
            zoom(2, p);
            break;
        case HostTool::ZoomOut:
            zoom(0.5, p);
            break;
        case HostTool::Pan:
            // A set dragFrom_ marks a pan under way until the release. dragLast_ serves the
            // layout, which moves step by step.
            dragFrom_ = p;
            dragLast_ = p;
            break;
        }
    });
}

void ViewWidget::mouseMoveEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (trackLoop_) {
        band_->setBottomRight(p);
        update();
        return;
    }
    if (auto tool = app_.currentTool()) {
        // Stays 0 when the tool fails or names no cursor, and the arrow is shown then.
        std::int32_t c = 0;
        HostApplication::guarded("ITool::onMouseMove", [&] {
            tool->onMouseMove(buttonOf(e->buttons()), shiftOf(e->modifiers()), p.x(), p.y());
            c = tool->cursor();
        });
        QCursor cursor(Qt::ArrowCursor);
        if (c)
            HostApplication::guarded("ITool::cursor", [&] { cursor = host::framework::cursor(c); });
        setCursor(cursor);
        return;
    }
    setCursor(tool_ == HostTool::Pan                                    ? Qt::OpenHandCursor
              : tool_ == HostTool::ZoomIn || tool_ == HostTool::ZoomOut ? Qt::CrossCursor
                                                                        : Qt::ArrowCursor);
    if (dragFrom_ && layoutActive()) {
        // Each step adds only the distance since the last move, so the steps sum to the whole
        // drag.
        panBy(p - dragLast_);
        dragLast_ = p;
    }
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    if (trackLoop_) {
        band_->setBottomRight(p);
        // Only tells the loop to end; track() goes on once this handler has returned. The tool
        // gets its box from track() and no onMouseUp for this release.
        trackLoop_->quit();
        return;
    }
    if (auto tool = app_.currentTool()) {
        HostApplication::guarded("ITool::onMouseUp", [&] {
            tool->onMouseUp(buttonOf(e->button()), shiftOf(e->modifiers()), p.x(), p.y());
        });
        update();
        return;
    }
    if (dragFrom_) {
        // The data view redraws once at the end of a pan; the layout followed the mouse.
        if (!layoutActive())
            HostApplication::guarded("View", [&] { panBy(p - *dragFrom_); });
        dragFrom_.reset();
    }
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent*) {
    if (auto tool = app_.currentTool())
        HostApplication::guarded("ITool::onDblClick", [&] { tool->onDblClick(); });
}

void ViewWidget::keyPressEvent(QKeyEvent* e) {
    if (trackLoop_) {
        // During a drag the other keys are swallowed, so they reach neither the tool nor the
        // widget's parents.
        if (e->key() == Qt::Key_Escape) {
            trackCancelled_ = true;
            trackLoop_->quit();
        }
        return;
    }
    if (auto tool = app_.currentTool()) {
        HostApplication::guarded("ITool::onKeyDown",
                                 [&] { tool->onKeyDown(e->key(), shiftOf(e->modifiers())); });
        return;
    }
    QWidget::keyPressEvent(e);
}

void ViewWidget::keyReleaseEvent(QKeyEvent* e) {
    if (auto tool = app_.currentTool()) {
        HostApplication::guarded("ITool::onKeyUp",
                                 [&] { tool->onKeyUp(e->key(), shiftOf(e->modifiers())); });
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void ViewWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (auto tool = app_.currentTool()) {
        bool handled = false;
        HostApplication::guarded("ITool::onContextMenu", [&] {
            handled = tool->onContextMenu(e->pos().x(), e->pos().y());
        });
        if (handled)
            return;
    }
    // An ignored event goes on to the parent widget, which can then offer a menu of its own.
    e->ignore();
}

} // namespace plotvane
