#pragma once

#include <QWidget>

class Form1;
struct Module1;
namespace platform {
class Platform;
}

// The thumbnail window: the bitmaps of CurrentFolder, ten to a page.
class Form2 : public QWidget {
    Q_OBJECT
public:
    Form2(Module1& module, platform::Platform& platform, Form1& main);
    ~Form2() override;

private:
    Module1& module_;
    platform::Platform& platform_;
    Form1& main_;
};
