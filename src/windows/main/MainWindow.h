#pragma once

#include "core/PictureLoader.h"
#include "platform/Platform.h"

#include <QFuture>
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
    // The same with path's picture decoded already (started before the window was shown).
    void openFile(const QString& path, const pictures::PictureLoad& decoded);
    // Opens path with its picture once decoding has finished, unless another picture has been put on
    // the surfaces meanwhile (the user dropped or chose one): that one stays.
    void openFileWhenDecoded(const QString& path, QFuture<pictures::PictureLoad> decoding);

    // Loads the picture at path into both surfaces from one decode: pictureBox gets it whole,
    // stretchedImage reduced to the largest screen. A file that fails to load leaves both surfaces
    // with the pictures they had; false then.
    bool loadIntoSurfaces(const QString& path);

    // The picture on the surfaces and the file it came from; empty before the first picture.
    pictures::PictureLoad shownPicture() const;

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
    // What File, Open does once selectedFile holds the chosen file; decoded, when given, is its
    // picture.
    void openSelectedFile(const pictures::PictureLoad* decoded = nullptr);
    // Puts a decoded picture on both surfaces; false, with the surfaces unchanged, when it failed.
    bool showPicture(const pictures::PictureLoad& decoded);
    // The picture box's picture as it was before a load that let it go and then failed.
    QImage previousPicture() const;

    ViewerState& state_;
    platform::Platform& platform_;
    QWidget* client_ = nullptr;
    // Where the picture box's picture was decoded from, and its size.
    struct Shown
    {
        QString path;
        pictures::FileIdentity identity;
        QSize size;
    };
    Shown shown_;
    // Pictures put on the surfaces so far.
    quint64 picturesShown_ = 0;
    // Owned as a child; gone once closed.
    QPointer<ThumbnailWindow> thumbnailWindow_;
};
