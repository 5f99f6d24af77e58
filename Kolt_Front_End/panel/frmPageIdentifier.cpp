#include "Kolt_Front_End/panel/frmPageIdentifier.h"

#include "Kolt_Front_End/FrontEndModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

namespace kolt {

namespace {

// A page with a small overview frame in its corner, the current tile filled.
QPixmap IdentifierSketch() {
    QPixmap p(96, 72);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(QPen(Qt::black, 1));
    g.drawRect(0, 0, 95, 71);
    g.drawRect(6, 6, 60, 59);
    g.drawRect(70, 6, 20, 20);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            QRect tile(72 + 5 * i, 8 + 5 * j, 5, 5);
            if (i == 1 && j == 1)
                g.fillRect(tile, QColor(180, 180, 180));
            g.drawRect(tile);
        }
    return p;
}

} // namespace

frmPageIdentifier::frmPageIdentifier()
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      Picture1(new QLabel(this)), cmdOK(new QPushButton("&OK", this)) {
    FrontEndModule::formMade();
    setObjectName("frmPageIdentifier");
    setWindowTitle("Page Identifier");
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(IdentifierSketch());
    optIdentifier[0] = new QRadioButton("Local", this);
    optIdentifier[1] = new QRadioButton("Global", this);
    cmdOK->setObjectName("cmdOK");
    auto* layout = new QGridLayout(this);
    layout->addWidget(Picture1, 0, 0, 1, 2, Qt::AlignCenter);
    layout->addWidget(optIdentifier[0], 1, 0);
    layout->addWidget(optIdentifier[1], 1, 1);
    layout->addWidget(cmdOK, 2, 0, 1, 2, Qt::AlignCenter);
    // The load's choice.
    optIdentifier[0]->setChecked(true);
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

frmPageIdentifier::~frmPageIdentifier() = default;

void frmPageIdentifier::cmdOK_Click() {
    hide();
}

} // namespace kolt
