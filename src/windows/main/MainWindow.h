#pragma once

#include "core/CommandQueue.h"
#include "core/PictureLoader.h"
#include "platform/Platform.h"

#include <QFuture>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class ThumbnailWindow;
class ImageControl;
class PictureBox;
class QAction;
class QActionGroup;
class QMenu;

// The main window: the menu bar and two surfaces for the current picture, of which the display
// mode shows one: stretchedImage stretched over the whole inner area, or pictureBox at the picture's own
// size. It owns the file chosen last and the folder it was in, and hands them to the windows it opens.
//
// Files are read on workers, never on the GUI thread. What the user asks for meanwhile (menu items,
// clicks, drops, thumbnails) runs once the load is done, in the order asked; only 終了 and the close
// box act at once.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(platform::Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens path as a file chosen through File, Open is opened, in turn with what the user asks for.
    void openFile(const QString& path);
    // The command line's file: opened as a chosen file with its picture once decoding has finished,
    // unless the user has opened, dropped or clicked a file, or started 開く, by then: that one stays,
    // and the command line's file is never opened. It waits for a modal window to close. A file the
    // chooser could not have opened (missing, unreadable) gets its message and changes nothing.
    void openFileWhenDecoded(const QString& path, const QFuture<pictures::PictureLoad>& decoding);
    // The same with a decode in two steps: once its first look is there, the file is opened (in turn
    // with what the user asks for) and its first look shown stretched, and the whole picture follows.
    void openFileWhenDecoded(const QString& path, const pictures::StagedLoad& decoding);
    // Whether the window opens stretched (as the settings say), the picture then reduced to the screen.
    static bool opensStretched(const platform::Platform& platform);

    // Loads the picture at path into both surfaces from one decode, as a drop of the file does, in turn
    // with what the user asks for: pictureBox gets it whole, stretchedImage reduced to the largest
    // screen. A file that fails to load leaves both surfaces with the pictures they had. done, when
    // given, is told whether it loaded.
    void loadIntoSurfaces(const QString& path, std::function<void(bool loaded)> done = {});

    // Something the user asked for is still running or waiting for its file: the busy pointer shows,
    // and what is asked now waits for it.
    bool busy() const { return commands_.busy(); }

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
    // An item, named; its handler is the caller's to connect (it then runs at the click).
    QAction* addNamedItem(QMenu* menu, const char* name, const QString& caption);
    // An item whose handler runs in turn, after the commands that wait.
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)());
    void addSeparator(QMenu* menu, const char* name);

    void onLoad();
    void onResize();
    void onOpenTriggered();
    void onPrintTriggered();
    void onExitTriggered();
    void onFitToWindowTriggered();
    void onActualSizeTriggered();
    void onPreviewTriggered(bool checked);
    void onVersionTriggered();
    void onPictureClicked();
    // Drops on either surface.
    void onSurfaceDropped(const platform::DroppedData& dropped);
    // Shows the picture of a thumbnail the user clicked, in turn with the rest of what the user asks
    // for: the one way to show a file of the folder as a thumbnail click does. Call it from an event's
    // handler, not from within a command (it would run after what waits).
    void onThumbnailChosen(const QString& path);
    // A command's handler runs in turn (see CommandQueue).
    void whenIdle(void (MainWindow::*handler)());

    // The mode as Load finds it stored: its mark and its surface.
    void setDisplayMode(DisplayMode mode);
    // The user's choice of mode: stored and marked at once, its surface shown in turn.
    void chooseDisplayMode(DisplayMode mode);
    // The check marks only: one of the two, as an exclusive group would keep them.
    void markDisplayMode(DisplayMode mode);
    void showSurfaceOf(DisplayMode mode);
    void store(const QString& key, const QString& value);
    // The command line's file, decoded, when its turn comes.
    void openCommandLineFile(const QString& path, const pictures::PictureLoad& decoded);
    // The command line's decode in two steps, shared by what its first look and its end do.
    // A load's first look on the visible surface, and what the surfaces had before it.
    struct FirstLookShown
    {
        pictures::FirstLook::Kind kind = pictures::FirstLook::Kind::None;
        pictures::PictureLoad look; // its picture null until shown
        QImage stretchedBefore;
        QRectF boxBefore; // twips
        bool wholeIn = false;
        std::shared_ptr<pictures::StagedLoad::Painted> painted;
    };
    // What the display mode shows first of a picture.
    pictures::FirstLook firstLookWanted() const;
    void showFirstLook(FirstLookShown& shown, pictures::PictureLoad look);
    // Takes a shown first look back, as if it had never come.
    void withdrawFirstLook(const FirstLookShown& shown);
    struct CommandLineLoad
    {
        bool wholeArrived = false;
        bool waiting = false; // the first look is shown and the command waits for the whole picture
        FirstLookShown first;
    };
    void showCommandLineFirstLook(const QString& path, const pictures::PictureLoad& look,
        pictures::FirstLook::Kind kind, const std::shared_ptr<CommandLineLoad>& load);
    void finishCommandLineFile(const pictures::PictureLoad& decoded, const CommandLineLoad& load);
    // What File, Open does once chosenFile_ holds the chosen file; decoded, when given, is its picture.
    void openChosenFile(const pictures::PictureLoad* decoded = nullptr);
    // Its first steps: the folder remembered, the thumbnail window opened when asked for.
    void rememberChosenFile();
    // How a load into the surfaces ended: shown, refused (not a usable bitmap), or the file is there
    // but could not be opened.
    enum class LoadEnd { Shown, Refused, CannotRead };
    // From within a command: reads path on workers and puts it on both surfaces, then done(how);
    // the command ends after done.
    void startLoadIntoSurfaces(const QString& path, const std::function<void(LoadEnd)>& done);
    // The whole picture on both surfaces, after its first look (if any): the load's end.
    void finishSurfaces(const pictures::PictureLoad& decoded, const FirstLookShown& first,
        const std::function<void(LoadEnd)>& done);
    // Puts a decoded picture on both surfaces; false, with the surfaces unchanged, when it failed. look,
    // when it is the reduced first look of the same file, is the reduction stretchedImage_ takes.
    bool showPicture(const pictures::PictureLoad& decoded, const pictures::PictureLoad& look = {});
    // Both surfaces named for a screen reader by the file they show (path empty: none).
    void nameSurfaces(const QString& path);
    // Gives the picture box back the picture it let go of before a load that failed, then done().
    void restorePreviousPicture(const std::function<void()>& done);

    // A load of the running command: the busy pointer shows and the queue is held until finishLoad.
    void beginLoad();
    void finishLoad(const std::function<void(LoadEnd)>& done, LoadEnd end);
    void showBusyPointer();
    void hideBusyPointer();
    // then(result) on the GUI thread once future has a result, unless the window has closed meanwhile.
    template <typename T, typename Then> void whenFinished(const QFuture<T>& future, Then then);
    // Stops what runs and waits: the window is closing.
    void abandonWork();
    // What a thumbnail click does, from within a command.
    void showThumbnailFile(const QString& path);
    // Shows the next (forward) or previous bitmap of the shown picture's folder, as a click on its
    // thumbnail would, in turn with what the user asks for; nothing at either end.
    void stepPicture(bool forward);
    void takeStep(bool forward);
    // The file a step counts from: the shown picture's, or the file of the step before when that
    // failed to load.
    QString stepPosition() const;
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
    CommandQueue commands_;
    // Busy pointers shown and not yet taken away.
    int busyPointers_ = 0;
    // The user has opened, dropped or clicked a file, or started 開く: the command line's file gives way.
    bool commandLineFileGivesWay_ = false;
    // The load waiting for its first look to be painted, and the surface that paints it.
    std::shared_ptr<pictures::StagedLoad::Painted> awaitingPaint_;
    QWidget* paintingFirstLook_ = nullptr;
    // Owned as a child; gone once closed.
    QPointer<ThumbnailWindow> thumbnailWindow_;

    // The file the last step chose, whether or not it loaded, and the picture shown when it did.
    QString steppedTo_;
    QString shownAtStep_;
    // Wheel turn not yet a whole notch (a touchpad turns in small parts).
    int wheelTurn_ = 0;
};
