#pragma once

#include "core/PictureLoader.h"
#include "platform/Platform.h"

#include <QFuture>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

class ThumbnailWindow;
class ImageControl;
class PictureBox;
class QAction;
class QActionGroup;
class QMenu;

// The main window: the menu bar and two surfaces for the current picture, of which the display
// mode shows one: stretchedImage stretched over the whole inner area, or pictureBox at the picture's own
// size. It owns the file chosen last and the folder it was in, and hands them to the windows it opens.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(platform::Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens path as a file chosen through File, Open is opened (the command line's file).
    void openFile(const QString& path);
    // Opens path with its picture once decoding has finished, unless another picture has been put on
    // the surfaces meanwhile (the user dropped or chose one): that one stays.
    void openFileWhenDecoded(const QString& path, const QFuture<pictures::PictureLoad>& decoding);

    // Loads the picture at path into both surfaces from one decode, as a drop of the file does:
    // pictureBox gets it whole, stretchedImage reduced to the largest screen. A file that fails to load
    // leaves both surfaces with the pictures they had; false then.
    bool loadIntoSurfaces(const QString& path);

    // The picture on the surfaces and the file it came from; empty before the first picture.
    pictures::PictureLoad shownPicture() const;
    // The file chosen last (in the chooser or on the command line); empty after 取消.
    QString chosenFile() const { return chosenFile_; }
    // The folder of the file last opened, ending with a separator, or "ERROR"; empty before one.
    QString currentFolder() const { return currentFolder_; }

    // The client area below the menu bar, in twips.
    QSizeF innerSize() const;

    // The thumbnail window while it is open.
    ThumbnailWindow* thumbnailWindow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The next and previous picture, and Ctrl+C.
    void keyPressEvent(QKeyEvent* event) override;
    // Turned down the next picture, up the previous one.
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class DisplayMode { Stretched, ActualSize };

    void createMenus();
    void createSurfaces();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)());
    void addSeparator(QMenu* menu, const char* name);

    void onLoad();
    void onResize();
    void onOpenTriggered();
    void onPrintTriggered();
    void onExitTriggered();
    void onFitToWindowTriggered();
    void onActualSizeTriggered();
    void onPreviewTriggered();
    void onVersionTriggered();
    void onPictureClicked();
    // Drops on either surface.
    void onSurfaceDropped(const platform::DroppedData& dropped);
    // Shows the picture of a thumbnail the user clicked.
    void onThumbnailChosen(const QString& path);

    // The check mark and the surface of a display mode; stored first when the user chose it.
    void setDisplayMode(DisplayMode mode, bool storeIt);
    void store(const QString& key, const QString& value);
    // The same as openFile, with path's picture decoded already (started before the window was shown).
    void openFile(const QString& path, const pictures::PictureLoad& decoded);
    // What File, Open does once chosenFile_ holds the chosen file; decoded, when given, is its picture.
    void openChosenFile(const pictures::PictureLoad* decoded = nullptr);
    // Puts a decoded picture on both surfaces; false, with the surfaces unchanged, when it failed.
    bool showPicture(const pictures::PictureLoad& decoded);
    // The picture box's picture as it was before a load that let it go and then failed.
    QImage previousPicture() const;
    // Shows the next (forward) or previous bitmap of the shown picture's folder, as a click on its
    // thumbnail would; nothing at either end. Steps are taken one after another, in order.
    void stepPicture(bool forward);
    void startStep();
    void finishStep(const QString& from, const QString& before, const QStringList& names);
    // The file the next step counts from: the one the last step chose while the surfaces still
    // show a picture that stepping went through, else the shown picture's.
    QString stepPosition();
    void forgetSteps();
    // Loads a thumbnail window on currentFolder_ and shows it, modeless.
    void openThumbnailWindow();
    void closeThumbnailWindow();

    platform::Platform& platform_;
    QString chosenFile_;
    QString currentFolder_;

    PictureBox* pictureBox_ = nullptr;
    ImageControl* stretchedImage_ = nullptr;
    QWidget* client_ = nullptr;
    QAction* fitToWindowAction_ = nullptr;
    QAction* actualSizeAction_ = nullptr;
    QActionGroup* displayModes_ = nullptr;
    QAction* previewAction_ = nullptr;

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

    // Steps asked for and not yet taken, forward or not; the first is being listed when listing_.
    QList<bool> steps_;
    bool listing_ = false;
    // The file the last step chose, whether or not it loaded, and the pictures stepped through
    // since the user last showed one by other means.
    QString steppedTo_;
    QSet<QString> steppedThrough_;
    // Wheel turn not yet a whole notch (a touchpad turns in small parts).
    int wheelTurn_ = 0;
};
