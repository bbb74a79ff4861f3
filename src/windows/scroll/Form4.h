#pragma once

#include <QDialog>

class PictureBox;
class QScrollBar;
struct Module1;
namespace platform {
class Platform;
}

// The scroll view: SelectedFile at its own size, with scroll bars where it does not fit.
class Form4 : public QDialog
{
    Q_OBJECT
public:
    Form4(Module1& module, platform::Platform& platform, QWidget* parent = nullptr);
    ~Form4() override;

    // The viewport, clipping Picture2, which holds the picture and is moved by the bars.
    PictureBox* Picture1 = nullptr;
    PictureBox* Picture2 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;

    void Form_Load();
    void HScroll1_Change();
    void VScroll1_Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    Module1& module_;
    platform::Platform& platform_;
    bool loaded_ = false;
};
