/*
 * Draws the toolbar pictures and the cursor with QPainter and serves them from one form. The first
 * call to Instance() builds the form, whose constructor puts each toolbar drawing in a child label
 * and the cursor in the image list. Bitmap() turns a label's picture into a host handle on first
 * request and keeps it in m_handles, so later requests do not make another.
 */
#include "Kolt_Front_End/extension/frmResources.h"

#include "Kolt_Front_End/FrontEndModule.h"
#include "host/framework/Handles.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace kolt {
namespace {

QPixmap Blank(int width, int height, QColor background) {
    // A new QPixmap holds undefined pixels, so it is filled before anything is drawn on it.
    QPixmap p(width, height);
    p.fill(background);
    return p;
}

// The orange and white star both generator pictures carry over their top-left corner.
void DrawStar(QPainter& painter, QPointF centre, double radius) {
    QPolygonF star;
    // Ten corners, 36 degrees apart, alternate between the full radius and 0.45 of it. The first
    // angle is -90 degrees, which points up because y grows downwards: with centre (5, 5) and
    // radius 4.5 the top tip is at (5, 0.5).
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 == 0 ? radius : radius * 0.45;
        double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
    }
    painter.setPen(QPen(QColor(255, 140, 0), 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(star);
}

QPixmap BookPicture() {
    QPixmap p = Blank(16, 15, QColor(192, 192, 192));
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QColor(0, 0, 160));
    g.drawRect(2, 2, 5, 10);
    g.drawRect(8, 2, 5, 10);
    g.setPen(Qt::white);
    for (int y = 4; y < 11; y += 2) {
        g.drawLine(3, y, 6, y);
        g.drawLine(9, y, 12, y);
    }
    return p;
}

QPixmap IdentifierPicture() {
    QPixmap p = Blank(21, 22, QColor(192, 192, 192));
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::white);
    g.drawRect(1, 1, 18, 19);
    g.setBrush(QColor(255, 0, 0));
    g.drawRect(8, 8, 5, 5);
    // The brush goes off so that the larger square drawn next does not paint over the red one
    // inside it.
    g.setBrush(Qt::NoBrush);
    g.drawRect(4, 4, 11, 11);
    return p;
}

QPixmap HelpPicture() {
    QPixmap p = Blank(16, 16, QColor(192, 192, 192));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0, 0, 128), 1));
    g.setBrush(QColor(255, 255, 160));
    g.drawEllipse(QRectF(1, 1, 13, 13));
    g.setPen(QPen(QColor(0, 0, 128), 2));
    QPainterPath hook;
    hook.moveTo(5, 5.5);
    hook.cubicTo(5, 2.5, 11, 2.5, 11, 5.5);
    hook.cubicTo(11, 7.5, 8, 7.5, 8, 10);
    // Without this the open curve would be filled with the yellow brush when the path is drawn.
    g.setBrush(Qt::NoBrush);
    g.drawPath(hook);
    g.drawPoint(QPointF(8, 12.5));
    return p;
}

QPixmap GridPicture() {
    QPixmap p = Blank(21, 22, QColor(212, 212, 212));
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    // Four lines each way, at x = 3, 8, 13, 18 and y = 5, 10, 15, 20, make three by three cells.
    for (int i = 0; i <= 3; ++i) {
        g.drawLine(3 + i * 5, 5, 3 + i * 5, 20);
        g.drawLine(3, 5 + i * 5, 18, 5 + i * 5);
    }
    g.setRenderHint(QPainter::Antialiasing);
    DrawStar(g, QPointF(5, 5), 4.5);
    return p;
}

QPixmap StripPicture() {
    QPixmap p = Blank(21, 22, QColor(212, 212, 212));
    QPainter g(&p);
    // Without smoothing, so the turned outlines stay black instead of blending into grey.
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(Qt::NoBrush);
    // Centres fall at (7, 8), (12, 13) and (17, 18). Saving and restoring around each box keeps
    // the shifts and turns from adding up.
    for (int i = 0; i < 3; ++i) {
        g.save();
        g.translate(7 + i * 5, 8 + i * 5);
        g.rotate(45);
        g.drawRect(QRectF(-3.5, -2.5, 7, 5));
        g.restore();
    }
    g.setRenderHint(QPainter::Antialiasing);
    DrawStar(g, QPointF(5, 5), 4.5);
    return p;
}

QPixmap IdentifierCursor() {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.drawLine(0, 0, 0, 10);
    g.drawLine(0, 0, 10, 0);
    g.drawLine(0, 0, 12, 12);
    g.setBrush(Qt::white);
    g.drawRect(14, 14, 12, 10);
    return p;
}

QLabel* PictureBox(QWidget* form, const char* name, const QPixmap& picture) {
    // The form becomes the label's parent, so Qt deletes the label together with the form.
    auto* box = new QLabel(form);
    box->setObjectName(name);
    box->setPixmap(picture);
    return box;
}

} // namespace

frmResources& frmResources::Instance() {
    // Never destroyed: command bitmaps stay valid for as long as the library is loaded.
    static auto* form = new frmResources;
    return *form;
}

frmResources::frmResources() {
    FrontEndModule::formMade();
    setObjectName("frmResources");
    setWindowTitle("Form1");
    picBook = PictureBox(this, "picBook", BookPicture());
    picIdentifier = PictureBox(this, "picIdentifier", IdentifierPicture());
    picHelp = PictureBox(this, "picHelp", HelpPicture());
    picCreateGrid = PictureBox(this, "picCreateGrid", GridPicture());
    picCreateStripMap = PictureBox(this, "picCreateStripMap", StripPicture());
    imlIcons.push_back(IdentifierCursor());
}

frmResources::~frmResources() {
    for (auto& [box, handle] : m_handles)
        host::framework::releaseBitmap(handle);
}

// The label's address is the key, so a picture replaced later in the same label would still be
// answered with the first handle.
std::int32_t frmResources::Bitmap(QLabel* picture) {
    auto it = m_handles.find(picture);
    if (it != m_handles.end())
        return it->second;
    std::int32_t handle = host::framework::bitmapHandle(picture->pixmap());
    m_handles[picture] = handle;
    return handle;
}

} // namespace kolt
