// The never-shown form that holds the pictures of the toolbar items and the identifier
// tool's cursor, drawn here as small vector images. One shared instance, loaded hidden the
// first time an item asks for a picture, kept until the library goes.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

class QLabel;

namespace kolt {

class frmResources : public QWidget {
public:
    static frmResources& Instance();

    QLabel* picBook = nullptr;           // 16 x 15, CreateMapBook
    QLabel* picIdentifier = nullptr;     // 21 x 22, PageIdentifier
    QLabel* picHelp = nullptr;           // 16 x 16, clsHelpButton
    QLabel* picCreateGrid = nullptr;     // 21 x 22, clsMapGridButton
    QLabel* picCreateStripMap = nullptr; // 21 x 22, clsStripMapButton
    std::vector<QPixmap> imlIcons;       // first image: the identifier tool's cursor

    // The host bitmap handle of a picture box's picture; the same handle on every call.
    std::int32_t Bitmap(QLabel* picture);

private:
    frmResources();
    ~frmResources() override;

    std::map<QLabel*, std::int32_t> m_handles;
};

} // namespace kolt
