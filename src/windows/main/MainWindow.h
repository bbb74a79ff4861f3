#pragma once

#include "platform/Platform.h"

#include <QMainWindow>
#include <QPointer>

class ThumbnailWindow;
class ImageControl;
class PictureBox;
class QAction;
class QMenu;
struct ViewerState;

// The main window: the menu bar and two surfaces for the current picture, of which the display
// mode shows one: stretchedImage stretched over the whole inner area, or pictureBox at the picture's own
// size.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(ViewerState& state, platform::Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    PictureBox* pictureBox = nullptr;
    ImageControl* stretchedImage = nullptr;

    QMenu* fileMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* fileSeparator1 = nullptr;
    QAction* printAction = nullptr;
    QAction* fileSeparator2 = nullptr;
    QAction* exitAction = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* fitToWindowAction = nullptr;
    QAction* actualSizeAction = nullptr;
    QAction* viewSeparator = nullptr;
    QAction* previewAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* versionAction = nullptr;

    void onLoad();
    void onResize();
    void onQueryUnload();
    void onOpenTriggered();
    void onPrintTriggered();
    void onExitTriggered();
    void onFitToWindowTriggered();
    void onActualSizeTriggered();
    void onPreviewTriggered();
    void onVersionTriggered();
    void onPictureClicked();
    // Drops on either surface.
    void onSurfaceDropped(const platform::DroppedData& data);

    // Opens path as a file chosen through File, Open is opened (the command line's file).
    void openFile(const QString& path);

    // Loads the picture at path into pictureBox and then, separately, into stretchedImage. A surface whose
    // load fails keeps its picture; false when either load failed.
    bool loadIntoSurfaces(const QString& path);

    // The client area below the menu bar, in twips.
    QSizeF innerSize() const;

    // The thumbnail window while it is loaded.
    ThumbnailWindow* thumbnailWindow() const;
    // Loads a thumbnail window on currentFolder and shows it, modeless.
    void openThumbnailWindow();
    // Shows the picture of a thumbnail the user clicked.
    void onThumbnailChosen(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)());
    QAction* addSeparator(QMenu* menu, const char* name);
    void store(const QString& key, const QString& value);
    // What File, Open does once selectedFile holds the chosen file.
    void openSelectedFile();

    ViewerState& state_;
    platform::Platform& platform_;
    QWidget* client_ = nullptr;
    // Owned as a child; gone once closed.
    QPointer<ThumbnailWindow> thumbnailWindow_;
};
