// The view area: draws the document's active view (the page layout or the focus map's data
// view) with the output library's renderer, and turns mouse and keys into the current
// tool's events or the host's own tools.
#pragma once

#include "host/carto/Carto.h"
#include "host/framework/ShapeTracker.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QEventLoop;

namespace host::framework {
class HostApplication;
}

namespace plotvane {

enum class HostTool { SelectElements, SelectFeatures, ZoomIn, ZoomOut, Pan };

class ViewWidget : public QWidget, public host::framework::TrackerSurface {
public:
    explicit ViewWidget(host::framework::HostApplication& app, QWidget* parent = nullptr);
    ~ViewWidget() override;

    void setHostTool(HostTool tool) { tool_ = tool; }
    HostTool hostTool() const { return tool_; }
    // Whole page on the layout; the layers' full extent in the data view.
    void fullExtent();
    // Zoom by factor about a device point (the centre when none).
    void zoom(double factor, std::optional<QPoint> about = {});
    // Call when the document's content changed (new, open): the page is fitted again.
    void documentChanged();
    // Called when a view of the document asks to be redrawn.
    std::function<void()> onRefresh;
    // Repaint now into an image of the widget's size (screenshots, tests).
    QImage render();

    bool layoutActive() const;

    // The rubber band of the shape tracker, from the press under way to the release.
    std::optional<host::carto::Box> track(IHostDisplay* display, IHostSymbol* symbol) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void listen();
    void fitPage();
    double pageUnitsPerInch() const;
    // Layout: page units <-> device pixels.
    QPointF pageToDevice(double x, double y) const;
    QPointF deviceToPage(QPointF p) const;
    // Data view: map units <-> device pixels (the frame fitted into the widget).
    struct MapFit {
        double cx = 0, cy = 0, k = 1, rotation = 0;
    };
    std::optional<MapFit> mapFit() const;
    QPointF deviceToMap(QPointF p) const;
    void selectElementAt(QPoint p);
    void selectFeaturesAt(QPoint p);
    void panBy(QPoint delta);
    void drawSelection(QPainter& painter);

    host::framework::HostApplication& app_;
    HostTool tool_ = HostTool::SelectElements;
    double zoom_ = 0; // device pixels per page unit on the layout; 0 = fit on next paint
    QPointF origin_;  // device position of the page's lower-left corner
    std::optional<QPoint> dragFrom_;
    QPoint dragLast_;
    bool painting_ = false;
    QPoint pressAt_;
    std::optional<QRect> band_; // while tracking
    QEventLoop* trackLoop_ = nullptr;
    bool trackCancelled_ = false;
    host::framework::TrackerSurface* previousSurface_ = nullptr;
};

} // namespace plotvane
