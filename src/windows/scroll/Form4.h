#pragma once

#include <QDialog>

struct Module1;
namespace platform {
class Platform;
}

// The scroll view: SelectedFile at its own size, with scroll bars where it does not fit.
class Form4 : public QDialog {
    Q_OBJECT
public:
    Form4(Module1& module, platform::Platform& platform, QWidget* parent = nullptr);
    ~Form4() override;

private:
    Module1& module_;
    platform::Platform& platform_;
};
