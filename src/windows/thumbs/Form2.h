#pragma once

#include "windows/thumbs/FileList.h"

#include <QWidget>
#include <array>

class Form1;
class QPushButton;
class ThumbnailImage;
struct Module1;
namespace platform {
class Platform;
}

// The thumbnail window: the bitmaps of CurrentFolder, ten to a page in two rows of five, with
// next and previous page buttons. A click on a thumbnail shows its file in the main window.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    Form2(Module1& module, platform::Platform& platform, Form1& main);
    ~Form2() override;

    std::array<QPushButton*, 2> Command1 {}; // 0 "次" (next page), 1 "前" (previous page)
    thumbs::FileList File1;
    std::array<ThumbnailImage*, 10> Image1 {};

    void Form_Load();
    void Form_Resize();
    void Command1_Click(int index);
    void Image1_Click(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the pictures of the filled slots of ThumbPaths into Image1, all loaded at once.
    void loadPictures();

    Module1& module_;
    platform::Platform& platform_;
    Form1& main_;
};
