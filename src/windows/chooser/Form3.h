#pragma once

#include <QDialog>

struct Module1;
namespace platform {
class Platform;
}

// The file chooser: drive, folder and file lists; hands the clicked file back in SelectedFile.
class Form3 : public QDialog {
    Q_OBJECT
public:
    Form3(Module1& module, platform::Platform& platform, QWidget* parent = nullptr);
    ~Form3() override;

private:
    Module1& module_;
    platform::Platform& platform_;
};
