#include "windows/main/MainWindow.h"

#include "core/AccessibleNames.h"
#include "core/FileOrdering.h"
#include "core/PathRules.h"
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "core/WindowPlacement.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/about/AboutDialog.h"
#include "windows/chooser/FolderChooser.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/Messages.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/ScrollView.h"
#include "windows/thumbs/ThumbnailFileList.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>

MainWindow::MainWindow(platform::Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form1"));
    createMenus();
    createSurfaces();
    onLoad();
    client_->installEventFilter(this);
    pictureBox_->installEventFilter(this);
    stretchedImage_->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    abandonWork();
}

void MainWindow::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    addItem(fileMenu, "mnuOpen", QStringLiteral("開く(&O)"), &MainWindow::onOpenTriggered);
    addSeparator(fileMenu, "mnuSep1");
    addItem(fileMenu, "mnuPrint", QStringLiteral("印刷(&P)"), &MainWindow::onPrintTriggered);
    addSeparator(fileMenu, "mnuSep2");
    // 終了 ends the program at once, whatever waits.
    QAction* exitItem = addNamedItem(fileMenu, "mnuEnd", QStringLiteral("終了(&X)"));
    connect(exitItem, &QAction::triggered, this, &MainWindow::onExitTriggered);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    viewMenu->setObjectName(QStringLiteral("mnuView"));
    // The View items store their setting at the click, even while a load holds the queue, so that
    // 終了 meanwhile keeps every choice the menu shows; only showing the other surface waits its turn.
    fitToWindowAction_ = addNamedItem(viewMenu, "mnuImage", QStringLiteral("フォームサイズに合わせる"));
    connect(fitToWindowAction_, &QAction::triggered, this, &MainWindow::onFitToWindowTriggered);
    actualSizeAction_ = addNamedItem(viewMenu, "mnuPicture", QStringLiteral("画像サイズに合わせる"));
    connect(actualSizeAction_, &QAction::triggered, this, &MainWindow::onActualSizeTriggered);
    addSeparator(viewMenu, "mnuSep3");
    previewAction_ = addNamedItem(viewMenu, "mnuPreview", QStringLiteral("プレビュー表示"));
    // Qt flips the check mark at once; the value stored is the one of this click.
    connect(previewAction_, &QAction::triggered, this, &MainWindow::onPreviewTriggered);
    // One display mode is checked at a time, with a check mark: an exclusive group would draw radio
    // dots, so the group lets any be checked and the chosen one is checked here, before its handler
    // runs, and the other cleared.
    displayModes_ = new QActionGroup(this);
    displayModes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* item : { fitToWindowAction_, actualSizeAction_, previewAction_ })
        item->setCheckable(true);
    displayModes_->addAction(fitToWindowAction_);
    displayModes_->addAction(actualSizeAction_);
    connect(displayModes_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        markDisplayMode(chosen == fitToWindowAction_ ? DisplayMode::Stretched : DisplayMode::ActualSize);
    });

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    addItem(helpMenu, "mnuVersion", QStringLiteral("バージョン(&V)"), &MainWindow::onVersionTriggered);
}

void MainWindow::createSurfaces()
{
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    pictureBox_ = new PictureBox(client_);
    pictureBox_->setObjectName(QStringLiteral("Picture1"));
    // In actual-size mode Enter or Space on the picture opens the scroll view, as a click does.
    pictureBox_->setFocusPolicy(Qt::StrongFocus);
    stretchedImage_ = new ImageControl(client_);
    stretchedImage_->setObjectName(QStringLiteral("Image1"));
    nameSurfaces(QString());
    connect(pictureBox_, &PictureBox::clicked, this, [this] { whenIdle(&MainWindow::onPictureClicked); });
    // A drop is handled once the drag has ended: the source program waits for our answer to the
    // drop, and must not be held frozen behind a message box.
    const auto later = [this](const platform::DroppedData& dropped) {
        QMetaObject::invokeMethod(
            this, [this, dropped] { commands_.post([this, dropped] { onSurfaceDropped(dropped); }); },
            Qt::QueuedConnection);
    };
    connect(pictureBox_, &PictureBox::dropped, this, later);
    connect(stretchedImage_, &ImageControl::dropped, this, later);
}

QAction* MainWindow::addNamedItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* MainWindow::addItem(
    QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)())
{
    QAction* item = addNamedItem(menu, name, caption);
    connect(item, &QAction::triggered, this, [this, handler] { whenIdle(handler); });
    return item;
}

void MainWindow::whenIdle(void (MainWindow::*handler)())
{
    commands_.post([this, handler] { (this->*handler)(); });
}

void MainWindow::addSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void MainWindow::store(const QString& key, const QString& value)
{
    if (!platform_.settings().save(settings::Application, settings::Section, key, value)) {
        messages::showError(platform_,
            QStringLiteral("設定を保存できませんでした。\n%1")
                .arg(platform_.settings().location(settings::Application)),
            this);
        return;
    }
    // The file could not be read and has just been written anew: say where its old bytes are.
    const QString kept = platform_.settings().lastKeptDamagedCopy();
    if (!kept.isEmpty()) {
        platform_.messageBox(QStringLiteral("設定ファイルが壊れていたため、新しく作り直しました。元の内容は次"
                                            "の場所に残してあります。\n%1")
                                 .arg(kept),
            platform::Platform::applicationTitle(), platform::MessageIcon::Information,
            platform::MessageButtons::Ok, this);
    }
}

QSizeF MainWindow::innerSize() const
{
    // Before the first show Qt has not laid the window out yet; do it now so that the client
    // area already has the size set at Load.
    if (!isVisible() && layout())
        layout()->activate();
    return platform::innerSize(*client_);
}

void MainWindow::onLoad()
{
    setWindowTitle(platform::Platform::applicationTitle());

    const float screenWidth = float(platform::screenWidthTwips());
    const float screenHeight = float(platform::screenHeightTwips());
    // A window manager adds its frame only once the window is shown, and the inner area shrinks by it:
    // the picture box takes the inner size the window has then, as long as no picture has sized it.
    platform::setOuterGeometry(
        *this, QRectF(screenWidth / 10, screenHeight / 10, screenWidth / 3, screenHeight / 3), [this] {
            if (pictureBox_->picture().isNull())
                platform::setGeometry(*pictureBox_, QRectF(QPointF(0, 0), innerSize()));
        });

    const QSizeF inner = innerSize();
    platform::setGeometry(*pictureBox_, QRectF(QPointF(0, 0), inner));
    pictureBox_->setAcceptsFiles(true);
    pictureBox_->setAutoSize(true);
    platform::setGeometry(*stretchedImage_, QRectF(QPointF(0, 0), inner));
    stretchedImage_->setAcceptsFiles(true);
    stretchedImage_->setStretch(true);

    const QString target = platform_.settings().get(
        settings::Application, settings::Section, settings::Target, settings::TargetImage);
    setDisplayMode(target == settings::TargetImage ? DisplayMode::Stretched : DisplayMode::ActualSize);

    const QString preview = platform_.settings().get(
        settings::Application, settings::Section, settings::Preview, settings::PreviewOff);
    if (preview == settings::PreviewOn)
        previewAction_->setChecked(true);
}

void MainWindow::onResize()
{
    if (!stretchedImage_->isVisibleTo(this))
        return;
    const QRectF place = platform::geometry(*stretchedImage_);
    platform::setGeometry(*stretchedImage_, QRectF(place.topLeft(), innerSize()));
}

void MainWindow::setDisplayMode(DisplayMode mode)
{
    markDisplayMode(mode);
    showSurfaceOf(mode);
}

void MainWindow::chooseDisplayMode(DisplayMode mode)
{
    const bool stretched = mode == DisplayMode::Stretched;
    store(settings::Target, stretched ? settings::TargetImage : settings::TargetPicture);
    markDisplayMode(mode);
    // The surfaces change in turn: a load under way fills them first.
    commands_.post([this, mode] { showSurfaceOf(mode); });
}

void MainWindow::markDisplayMode(DisplayMode mode)
{
    fitToWindowAction_->setChecked(mode == DisplayMode::Stretched);
    actualSizeAction_->setChecked(mode == DisplayMode::ActualSize);
}

void MainWindow::showSurfaceOf(DisplayMode mode)
{
    if (mode == DisplayMode::Stretched) {
        stretchedImage_->setVisible(true);
        onResize();
        pictureBox_->setVisible(false);
    } else {
        pictureBox_->setVisible(true);
        stretchedImage_->setVisible(false);
    }
}

void MainWindow::onFitToWindowTriggered()
{
    chooseDisplayMode(DisplayMode::Stretched);
}

void MainWindow::onActualSizeTriggered()
{
    chooseDisplayMode(DisplayMode::ActualSize);
}

void MainWindow::onPreviewTriggered(bool checked)
{
    store(settings::Preview, checked ? settings::PreviewOn : settings::PreviewOff);
}

template <typename T, typename Then> void MainWindow::whenFinished(const QFuture<T>& future, Then then)
{
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        if (commands_.closed() || watcher->isCanceled() || watcher->future().resultCount() == 0)
            return;
        // Taken, not copied: nothing but the surfaces may hold a picture once it is replaced.
        then(watcher->future().takeResult());
    });
    watcher->setFuture(future);
}

void MainWindow::showBusyPointer()
{
    ++busyPointers_;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::hideBusyPointer()
{
    if (busyPointers_ == 0)
        return;
    --busyPointers_;
    QGuiApplication::restoreOverrideCursor();
}

void MainWindow::beginLoad()
{
    commands_.hold();
    showBusyPointer();
}

void MainWindow::finishLoad(const std::function<void(LoadEnd)>& done, LoadEnd end)
{
    hideBusyPointer();
    // A message that done shows belongs to the command: what waits comes after it.
    if (done)
        done(end);
    commands_.release();
}

void MainWindow::abandonWork()
{
    commands_.close();
    if (awaitingPaint_)
        awaitingPaint_->open();
    awaitingPaint_.reset();
    paintingFirstLook_ = nullptr;
    // The command line's decode and any load stop at their next step; nothing they bring is taken.
    const auto watchers = findChildren<QFutureWatcherBase*>();
    for (QFutureWatcherBase* watcher : watchers)
        watcher->cancel();
    while (busyPointers_ > 0)
        hideBusyPointer();
}

void MainWindow::loadIntoSurfaces(const QString& path, std::function<void(bool)> done)
{
    commands_.post([this, path, done = std::move(done)] {
        commandLineFileGivesWay_ = true;
        startLoadIntoSurfaces(path, [done](LoadEnd end) {
            if (done)
                done(end == LoadEnd::Shown);
        });
    });
}

void MainWindow::startLoadIntoSurfaces(const QString& path, const std::function<void(LoadEnd)>& done)
{
    beginLoad();
    whenFinished(pictures::openPictureInBackground(path), [this, done](pictures::PictureFile file) {
        if (!file.ok()) {
            finishLoad(done, file.cannotRead() ? LoadEnd::CannotRead : LoadEnd::Refused);
            return;
        }
        // The shown picture is let go before the new one is decoded, so that two large pictures are
        // never held at once; stretchedImage_ keeps its reduced copy until the new picture is in.
        pictureBox_->setPicture(QImage());
        // What the window shows comes first: stretched, the picture reduced to the screen straight
        // from the file; at its own size, the corner in view. The whole picture follows, for the other
        // mode and the scroll view.
        auto first = std::make_shared<FirstLookShown>();
        first->stretchedBefore = stretchedImage_->picture();
        first->boxBefore = platform::geometry(*pictureBox_);
        const pictures::StagedLoad staged = pictures::decodeInStages(std::move(file), firstLookWanted());
        first->kind = staged.asked.kind;
        first->painted = staged.painted;
        whenFinished(staged.firstLook, [this, first](pictures::PictureLoad look) {
            if (!first->wholeIn)
                showFirstLook(*first, std::move(look));
        });
        whenFinished(staged.whole, [this, done, first](const pictures::PictureLoad& decoded) {
            first->wholeIn = true;
            finishSurfaces(decoded, *first, done);
        });
    });
}

pictures::FirstLook MainWindow::firstLookWanted() const
{
    using Kind = pictures::FirstLook::Kind;
    // The surface shown, which a mode chosen during a load changes only in turn.
    return { stretchedImage_->isHidden() ? Kind::Corner : Kind::Reduced, ImageControl::pictureBound() };
}

void MainWindow::showFirstLook(FirstLookShown& shown, pictures::PictureLoad look)
{
    const bool reduced = shown.kind == pictures::FirstLook::Kind::Reduced;
    if (reduced)
        stretchedImage_->setPicture(look.picture);
    else
        pictureBox_->setPicture(look.picture);
    shown.look = std::move(look);
    // The whole picture's decode goes on once the look is painted (see eventFilter).
    if (awaitingPaint_)
        awaitingPaint_->open();
    awaitingPaint_ = shown.painted;
    paintingFirstLook_ = reduced ? static_cast<QWidget*>(stretchedImage_) : pictureBox_;
}

void MainWindow::withdrawFirstLook(const FirstLookShown& shown)
{
    if (shown.look.picture.isNull())
        return;
    if (shown.kind == pictures::FirstLook::Kind::Reduced) {
        stretchedImage_->setPicture(shown.stretchedBefore);
        return;
    }
    pictureBox_->setPicture(QImage());
    platform::setGeometry(*pictureBox_, shown.boxBefore);
}

void MainWindow::finishSurfaces(const pictures::PictureLoad& decoded, const FirstLookShown& first,
    const std::function<void(LoadEnd)>& done)
{
    const bool reduced = first.kind == pictures::FirstLook::Kind::Reduced;
    if (showPicture(decoded, reduced ? first.look : pictures::PictureLoad {})) {
        finishLoad(done, LoadEnd::Shown);
        return;
    }
    withdrawFirstLook(first);
    restorePreviousPicture([this, done] { finishLoad(done, LoadEnd::Refused); });
}

bool MainWindow::showPicture(const pictures::PictureLoad& decoded, const pictures::PictureLoad& look)
{
    if (!decoded.ok())
        return false;
    // stretchedImage_ only ever shows the picture stretched, so it needs no more than a screen's size.
    // The first look is that reduction already, read from the same file when it was as it is now.
    const bool sameFile = !look.picture.isNull() && look.identity.known() && look.identity == decoded.identity
        && look.path == decoded.path;
    const QImage fitted
        = sameFile ? look.picture : pictures::reduced(decoded.picture, ImageControl::pictureBound());
    if (fitted.isNull())
        return false;
    pictureBox_->setPicture(decoded.picture);
    stretchedImage_->setPicture(fitted);
    shown_ = { decoded.path, decoded.identity, decoded.picture.size() };
    nameSurfaces(decoded.path);
    return true;
}

void MainWindow::nameSurfaces(const QString& path)
{
    const QString name = accessible::pictureName(path);
    pictureBox_->setAccessibleName(name);
    stretchedImage_->setAccessibleName(name);
}

void MainWindow::restorePreviousPicture(const std::function<void()>& done)
{
    const QImage kept = stretchedImage_->picture();
    // No picture before, or one within a screen's size: stretchedImage_ holds it whole.
    if (shown_.path.isEmpty() || kept.size() == shown_.size) {
        pictureBox_->setPicture(kept);
        done();
        return;
    }
    const Shown before = shown_;
    whenFinished(pictures::loadPictureInBackground({ before.path }),
        [this, before, kept, done](const pictures::PictureLoad& again) {
            if (again.ok() && before.identity.known() && again.identity == before.identity
                && again.picture.size() == before.size) {
                pictureBox_->setPicture(again.picture);
            } else {
                // Its file has changed or gone since: the reduced copy, at the size the picture had.
                pictureBox_->setPicture(
                    kept.scaled(before.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            done();
        });
}

pictures::PictureLoad MainWindow::shownPicture() const
{
    if (shown_.path.isEmpty())
        return {};
    return { pictureBox_->picture(), {}, shown_.path, shown_.identity };
}

void MainWindow::onSurfaceDropped(const platform::DroppedData& dropped)
{
    if (!dropped.isFileList)
        return;
    commandLineFileGivesWay_ = true;
    const QString file = dropped.files.value(0);
    if (!isBitmapName(file)) {
        messages::showNotBitmap(platform_, this);
        return;
    }
    // Every failed load of a drop gets the not-a-bitmap message, a file in use too.
    startLoadIntoSurfaces(file, [this](LoadEnd end) {
        if (end != LoadEnd::Shown)
            messages::showNotBitmap(platform_, this);
    });
}

void MainWindow::onOpenTriggered()
{
    commandLineFileGivesWay_ = true;
    {
        FolderChooser chooser(platform_, this);
        platform_.showModal(chooser);
        if (const std::optional<QString> chosen = chooser.chosenFile())
            chosenFile_ = *chosen;
    }
    if (chosenFile_.isEmpty())
        return;
    openChosenFile();
}

void MainWindow::openFile(const QString& path)
{
    commands_.post([this, path] {
        commandLineFileGivesWay_ = true;
        // Refused as a drop of it would be, before anything is remembered.
        if (!isBitmapName(path)) {
            messages::showNotBitmap(platform_, this);
            return;
        }
        chosenFile_ = path;
        openChosenFile();
    });
}

void MainWindow::openFileWhenDecoded(const QString& path, const QFuture<pictures::PictureLoad>& decoding)
{
    openFileWhenDecoded(path, pictures::StagedLoad { {}, decoding, {}, {} });
}

void MainWindow::openFileWhenDecoded(const QString& path, const pictures::StagedLoad& decoding)
{
    showBusyPointer();
    // The decode runs beside what the user does, not before it: the user may choose another file
    // meanwhile. Once its first look or, without one, the whole picture is in, it is one more event,
    // handled in turn.
    auto load = std::make_shared<CommandLineLoad>();
    if (decoding.firstLook.isValid()) {
        load->first.painted = decoding.painted;
        whenFinished(
            decoding.firstLook, [this, path, load, kind = decoding.asked.kind](pictures::PictureLoad look) {
                commands_.post([this, path, load, kind, look = std::move(look)] {
                    showCommandLineFirstLook(path, look, kind, load);
                });
            });
    }
    whenFinished(decoding.whole, [this, path, load](pictures::PictureLoad decoded) {
        hideBusyPointer();
        load->wholeArrived = true;
        if (load->waiting) {
            load->waiting = false;
            finishCommandLineFile(decoded, *load);
            return;
        }
        commands_.post([this, path, decoded = std::move(decoded)] { openCommandLineFile(path, decoded); });
    });
}

bool MainWindow::opensStretched(const platform::Platform& platform)
{
    return platform.settings().get(
               settings::Application, settings::Section, settings::Target, settings::TargetImage)
        == settings::TargetImage;
}

void MainWindow::showCommandLineFirstLook(const QString& path, const pictures::PictureLoad& look,
    pictures::FirstLook::Kind kind, const std::shared_ptr<CommandLineLoad>& load)
{
    // The whole picture is in already, or the look is not of the surface now shown: its own command
    // opens the file, as without a first look.
    if (commandLineFileGivesWay_ || load->wholeArrived || kind != firstLookWanted().kind)
        return;
    commandLineFileGivesWay_ = true;
    chosenFile_ = path;
    rememberChosenFile();
    FirstLookShown& first = load->first;
    first.kind = kind;
    first.stretchedBefore = stretchedImage_->picture();
    first.boxBefore = platform::geometry(*pictureBox_);
    showFirstLook(first, look);
    // The command goes on until the whole picture is in; what the user asks meanwhile waits for it.
    load->waiting = true;
    beginLoad();
}

void MainWindow::finishCommandLineFile(const pictures::PictureLoad& decoded, const CommandLineLoad& load)
{
    const bool reduced = load.first.kind == pictures::FirstLook::Kind::Reduced;
    if (showPicture(decoded, reduced ? load.first.look : pictures::PictureLoad {})) {
        finishLoad({}, LoadEnd::Shown);
        return;
    }
    withdrawFirstLook(load.first);
    finishLoad([this](LoadEnd) { messages::showNotBitmap(platform_, this); }, LoadEnd::Refused);
}

void MainWindow::openCommandLineFile(const QString& path, const pictures::PictureLoad& decoded)
{
    if (commandLineFileGivesWay_)
        return;
    commandLineFileGivesWay_ = true;
    const bool decodedThisFile = decoded.path == path;
    // Refused as a drop of it would be, and a file the chooser could never have chosen: nothing is
    // remembered.
    if (decodedThisFile && decoded.cannotRead) {
        messages::showCannotRead(platform_, path, this);
        return;
    }
    if (!isBitmapName(path) || (decodedThisFile && decoded.unreadable)) {
        messages::showNotBitmap(platform_, this);
        return;
    }
    chosenFile_ = path;
    openChosenFile(decodedThisFile ? &decoded : nullptr);
}

void MainWindow::rememberChosenFile()
{
    currentFolder_ = folderOfPath(chosenFile_);
    store(settings::Folder, currentFolder_);
    if (previewAction_->isChecked()) {
        closeThumbnailWindow();
        openThumbnailWindow();
    }
}

void MainWindow::openChosenFile(const pictures::PictureLoad* decoded)
{
    rememberChosenFile();
    if (decoded) {
        if (!showPicture(*decoded))
            messages::showNotBitmap(platform_, this);
        return;
    }
    // A file in use by another program is not blamed for it.
    startLoadIntoSurfaces(chosenFile_, [this, path = chosenFile_](LoadEnd end) {
        if (end == LoadEnd::CannotRead)
            messages::showCannotRead(platform_, path, this);
        else if (end == LoadEnd::Refused)
            messages::showNotBitmap(platform_, this);
    });
}

void MainWindow::onPrintTriggered()
{
    const platform::MessageAnswer answer
        = platform_.messageBox(QStringLiteral("印刷しますか？"), platform::Platform::applicationTitle(),
            platform::MessageIcon::Question, platform::MessageButtons::YesNo, this);
    if (answer != platform::MessageAnswer::Yes)
        return;
    switch (platform_.printWindowImage(*client_)) {
    case platform::PrintResult::Printed:
        break;
    case platform::PrintResult::NoPrinter:
        messages::showError(platform_, QStringLiteral("印刷できません。プリンタが見つかりません。"), this);
        break;
    case platform::PrintResult::Failed:
        messages::showError(platform_, QStringLiteral("印刷できませんでした。"), this);
        break;
    }
}

void MainWindow::onExitTriggered()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // At once, before whatever waits: the program ends, and what is under way is of no use to it.
    abandonWork();
    // The thumbnail window goes with the main window.
    closeThumbnailWindow();
    event->accept();
}

void MainWindow::onVersionTriggered()
{
    AboutDialog about(platform_, this);
    platform_.showModal(about);
}

void MainWindow::onPictureClicked()
{
    const auto openView = [this](const pictures::PictureLoad& loaded) {
        ScrollView view(platform_, chosenFile_, loaded, this);
        platform_.showModal(view);
    };
    if (chosenFile_.isEmpty()) {
        openView({});
        return;
    }
    // The view's picture is read before it opens, as its Load would; the picture shown is given when it
    // is the file's, unchanged since.
    beginLoad();
    whenFinished(pictures::loadPictureInBackground({ chosenFile_, std::nullopt, shownPicture() }),
        [this, openView](const pictures::PictureLoad& loaded) {
            hideBusyPointer();
            openView(loaded);
            commands_.release();
        });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == paintingFirstLook_ && event->type() == QEvent::Paint && awaitingPaint_) {
        // Right after this paint and its flush to the screen.
        QTimer::singleShot(0, this, [painted = std::move(awaitingPaint_)] { painted->open(); });
        awaitingPaint_.reset();
        paintingFirstLook_ = nullptr;
    }
    if (watched == client_ && event->type() == QEvent::Resize)
        onResize();
    return QMainWindow::eventFilter(watched, event);
}

ThumbnailWindow* MainWindow::thumbnailWindow() const
{
    return thumbnailWindow_;
}

void MainWindow::closeThumbnailWindow()
{
    if (!thumbnailWindow_)
        return;
    thumbnailWindow_->close();
    thumbnailWindow_->deleteLater();
}

void MainWindow::openThumbnailWindow()
{
    thumbnailWindow_ = new ThumbnailWindow(platform_, currentFolder_, this);
    connect(thumbnailWindow_, &ThumbnailWindow::thumbnailChosen, this, &MainWindow::onThumbnailChosen);
    // Where it first opens is ours to choose: next to this window, clear of its caption and menu bar,
    // on the screen. Its frame is guessed from this window's normal one; once it has its own, which
    // may differ, it is placed again by that.
    const auto place = [this](const QSizeF& size) {
        const QRectF outer = platform::outerGeometry(*this);
        const QRectF kept(
            outer.topLeft(), QSizeF(outer.width(), platform::screenGeometry(*client_).top() - outer.top()));
        return placement::besideOwner(platform::screenArea(*this), outer, kept, size).topLeft();
    };
    platform::setOuterPosition(
        *thumbnailWindow_, place(platform::outerSizeFramedLike(*thumbnailWindow_, *this)));
    platform::whenFramed(*thumbnailWindow_, [place, window = thumbnailWindow_] {
        if (window)
            platform::setOuterPosition(*window, place(platform::outerGeometry(*window).size()));
    });
    platform_.showModeless(*thumbnailWindow_);
}

void MainWindow::onThumbnailChosen(const QString& path)
{
    commands_.post([this, path] { showThumbnailFile(path); });
}

void MainWindow::showThumbnailFile(const QString& path)
{
    commandLineFileGivesWay_ = true;
    // The picture goes to both surfaces; the choice and the remembered folder stay as they are.
    startLoadIntoSurfaces(path, [this](LoadEnd end) {
        if (end != LoadEnd::Shown)
            messages::showNotBitmap(
                platform_, thumbnailWindow_ ? static_cast<QWidget*>(thumbnailWindow_) : this);
    });
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (!pictureBox_->picture().isNull())
            platform_.copyPicture(pictureBox_->picture());
        event->accept();
        return;
    }
    bool forward = false;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        forward = true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        break;
    default:
        QMainWindow::keyPressEvent(event);
        return;
    }
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // A key held down must not pile up steps that go on long after it is let go.
    if (!event->isAutoRepeat() || !busy())
        stepPicture(forward);
    event->accept();
}

void MainWindow::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0 || event->modifiers() != Qt::NoModifier) {
        QMainWindow::wheelEvent(event);
        return;
    }
    // A turn the other way starts from nothing.
    if ((wheelTurn_ < 0) != (delta < 0))
        wheelTurn_ = 0;
    wheelTurn_ += delta;
    while (std::abs(wheelTurn_) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool down = wheelTurn_ < 0;
        wheelTurn_ += down ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep;
        stepPicture(down);
    }
    event->accept();
}

void MainWindow::stepPicture(bool forward)
{
    // In turn with the rest: a step counts from the picture that what came before it put up.
    commands_.post([this, forward] { takeStep(forward); });
}

QString MainWindow::stepPosition() const
{
    QString shown = shownPicture().path;
    // The last step's file failed to load, and the picture from before it still shows: go past it.
    if (!steppedTo_.isEmpty() && (shown == steppedTo_ || shown == shownAtStep_))
        return steppedTo_;
    return shown;
}

void MainWindow::takeStep(bool forward)
{
    const QString from = stepPosition();
    const qsizetype cut = from.lastIndexOf(platform::nativeSeparator());
    if (cut < 0)
        return;
    const QString folder = from.left(cut + 1);
    // Reading the folder can wait on its storage: on a worker, the queue held meanwhile.
    beginLoad();
    whenFinished(pictures::folderFileNamesInBackground(folder),
        [this, forward, from, folder](const QStringList& read) {
            // Matched and ordered here, as that needs no storage: a regular expression run on a pool
            // thread keeps the Windows program from ending (seen under Wine).
            const QStringList names = thumbs::ThumbnailFileList::listedBitmaps(read);
            const QString name = filenames::neighbour(names, from.mid(folder.size()), forward);
            if (!name.isEmpty()) {
                shownAtStep_ = shownPicture().path;
                steppedTo_ = folder + name;
                showThumbnailFile(steppedTo_);
            }
            hideBusyPointer();
            commands_.release();
        });
}
