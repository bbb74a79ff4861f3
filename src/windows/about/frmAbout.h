#pragma once

#include <QDialog>

namespace platform {
class Platform;
}

// The About dialog: title, version, and the start of the system-information tool.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(platform::Platform& platform, QWidget* parent = nullptr);
    ~frmAbout() override;

private:
    platform::Platform& platform_;
};
