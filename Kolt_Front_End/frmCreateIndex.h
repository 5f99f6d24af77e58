/*
 * A widget holding the application reference and a loaded flag, false until Load is called.
 */
#pragma once

#include "host/framework/Application.h"

#include <QWidget>

namespace kolt {

class frmCreateIndex : public QWidget {
public:
    bool loaded() const { return m_bLoaded; }
    void Load() { m_bLoaded = true; }

    host::ComPtr<IHostApplication> m_pApp;

private:
    bool m_bLoaded = false;
};

} // namespace kolt
