#pragma once

#include "platform/Platform.h"

#include <QMainWindow>
#include <QPointer>

class Form2;
class ImageControl;
class PictureBox;
class QAction;
class QMenu;
struct Module1;

// The main window: the menu bar and two surfaces for the current picture, of which the display
// mode shows one: Image1 stretched over the whole inner area, or Picture1 at the picture's own size.
class Form1 : public QMainWindow
{
    Q_OBJECT
public:
    Form1(Module1& module, platform::Platform& platform, QWidget* parent = nullptr);
    ~Form1() override;

    PictureBox* Picture1 = nullptr;
    ImageControl* Image1 = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSep1 = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuSep2 = nullptr;
    QAction* mnuEnd = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuImage = nullptr;
    QAction* mnuPicture = nullptr;
    QAction* mnuSep3 = nullptr;
    QAction* mnuPreview = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuVersion = nullptr;

    void Form_Load();
    void Form_Resize();
    void Form_QueryUnload();
    void mnuOpen_Click();
    void mnuPrint_Click();
    void mnuEnd_Click();
    void mnuImage_Click();
    void mnuPicture_Click();
    void mnuPreview_Click();
    void mnuVersion_Click();
    void Picture1_Click();
    // Drops on either surface.
    void Surface_OLEDragDrop(const platform::DroppedData& data);

    // Opens path as a file chosen through File, Open is opened (the command line's file).
    void openFile(const QString& path);

    // Loads the picture at path into Picture1 and then, separately, into Image1. A surface whose
    // load fails keeps its picture; false when either load failed.
    bool LoadIntoSurfaces(const QString& path);

    // The client area below the menu bar, in twips.
    QSizeF innerSize() const;

    // The thumbnail window while it is loaded.
    Form2* thumbnailWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, void (Form1::*handler)());
    QAction* addSeparator(QMenu* menu, const char* name);
    void store(const QString& key, const QString& value);
    // What File, Open does once SelectedFile holds the chosen file.
    void openSelectedFile();

    Module1& module_;
    platform::Platform& platform_;
    QWidget* client_ = nullptr;
    QPointer<Form2> form2_;
};
