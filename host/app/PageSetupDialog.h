// The host's page and print set-up dialog (host dialog 8): modeless, so a caller polling
// its visibility keeps the event loop running; OK applies paper and orientation to the
// document's page and makes the printer chosen (a CUPS queue or the PostScript file
// printer), with that paper, the current printer, kept for the next start.
#pragma once

#include "host/framework/HostApplication.h"

#include <QPointer>

class QDialog;

namespace plotvane {

class HostDialogs final : public host::framework::HostApplication::HostDialogs {
public:
    HostDialogs(host::framework::HostApplication& app, QWidget* owner);
    ~HostDialogs() override;
    void show(int dialog, const host::com::Variant& argument) override;
    bool visible(int dialog) override;

private:
    void makePageSetup();

    host::framework::HostApplication& app_;
    QPointer<QWidget> owner_;
    QPointer<QDialog> pageSetup_;
};

} // namespace plotvane
