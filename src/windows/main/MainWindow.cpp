#include "windows/main/MainWindow.h"

#include "core/PictureLoader.h"
#include "core/ViewerState.h"
#include "platform/Ownership.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/about/AboutDialog.h"
#include "windows/chooser/FolderChooser.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/Messages.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/ScrollView.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QLayout>
#include <QMenuBar>

MainWindow::MainWindow(ViewerState& state, platform::Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form1"));
    platform_.windowLoaded(*this);

    fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    openAction = addItem(fileMenu, "mnuOpen", QStringLiteral("開く(&O)"), &MainWindow::onOpenTriggered);
    fileSeparator1 = addSeparator(fileMenu, "mnuSep1");
    printAction = addItem(fileMenu, "mnuPrint", QStringLiteral("印刷(&P)"), &MainWindow::onPrintTriggered);
    fileSeparator2 = addSeparator(fileMenu, "mnuSep2");
    exitAction = addItem(fileMenu, "mnuEnd", QStringLiteral("終了(&X)"), &MainWindow::onExitTriggered);

    viewMenu = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    viewMenu->setObjectName(QStringLiteral("mnuView"));
    fitToWindowAction = addItem(viewMenu, "mnuImage", QStringLiteral("フォームサイズに合わせる"),
        &MainWindow::onFitToWindowTriggered);
    actualSizeAction = addItem(
        viewMenu, "mnuPicture", QStringLiteral("画像サイズに合わせる"), &MainWindow::onActualSizeTriggered);
    viewSeparator = addSeparator(viewMenu, "mnuSep3");
    previewAction
        = addItem(viewMenu, "mnuPreview", QStringLiteral("プレビュー表示"), &MainWindow::onPreviewTriggered);
    for (QAction* item : { fitToWindowAction, actualSizeAction, previewAction })
        item->setCheckable(true);

    helpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    versionAction
        = addItem(helpMenu, "mnuVersion", QStringLiteral("バージョン(&V)"), &MainWindow::onVersionTriggered);

    client_ = platform::makeChild<QWidget>(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    pictureBox = platform::makeChild<PictureBox>(client_);
    pictureBox->setObjectName(QStringLiteral("Picture1"));
    stretchedImage = platform::makeChild<ImageControl>(client_);
    stretchedImage->setObjectName(QStringLiteral("Image1"));
    connect(pictureBox, &PictureBox::clicked, this, &MainWindow::onPictureClicked);
    // A drop is handled once the drag has ended: the source program waits for our answer to the
    // drop, and must not be held frozen behind a message box.
    const auto later = [this](const platform::DroppedData& data) {
        QMetaObject::invokeMethod(
            this, [this, data] { onSurfaceDropped(data); }, Qt::QueuedConnection);
    };
    connect(pictureBox, &PictureBox::dropped, this, later);
    connect(stretchedImage, &ImageControl::dropped, this, later);

    onLoad();
    client_->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

QAction* MainWindow::addItem(
    QMenu* menu, const char* name, const QString& caption, void (MainWindow::*handler)())
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [this, item, handler] {
        // Qt flips a checkable item before reporting the click; undo that so the handler alone
        // decides the check mark.
        if (item->isCheckable())
            item->setChecked(!item->isChecked());
        (this->*handler)();
    });
    return item;
}

QAction* MainWindow::addSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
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
    platform::setOuterGeometry(
        *this, QRectF(screenWidth / 10, screenHeight / 10, screenWidth / 3, screenHeight / 3));

    const QSizeF inner = innerSize();
    platform::setGeometry(*pictureBox, QRectF(QPointF(0, 0), inner));
    pictureBox->setAcceptsFiles(true);
    pictureBox->setAutoSize(true);
    platform::setGeometry(*stretchedImage, QRectF(QPointF(0, 0), inner));
    stretchedImage->setAcceptsFiles(true);
    stretchedImage->setStretch(true);

    const QString target = platform_.settings().get(
        settings::Application, settings::Section, settings::Target, settings::TargetImage);
    if (target == settings::TargetImage) {
        fitToWindowAction->setChecked(true);
        stretchedImage->setVisible(true);
        pictureBox->setVisible(false);
    } else {
        actualSizeAction->setChecked(true);
        pictureBox->setVisible(true);
        stretchedImage->setVisible(false);
    }

    const QString preview = platform_.settings().get(
        settings::Application, settings::Section, settings::Preview, settings::PreviewOff);
    if (preview == settings::PreviewOn)
        previewAction->setChecked(true);
}

void MainWindow::onResize()
{
    if (!stretchedImage->isVisibleTo(this))
        return;
    const QRectF place = platform::geometry(*stretchedImage);
    platform::setGeometry(*stretchedImage, QRectF(place.topLeft(), innerSize()));
}

void MainWindow::onFitToWindowTriggered()
{
    store(settings::Target, settings::TargetImage);
    fitToWindowAction->setChecked(true);
    stretchedImage->setVisible(true);
    onResize();
    actualSizeAction->setChecked(false);
    pictureBox->setVisible(false);
}

void MainWindow::onActualSizeTriggered()
{
    store(settings::Target, settings::TargetPicture);
    actualSizeAction->setChecked(true);
    pictureBox->setVisible(true);
    fitToWindowAction->setChecked(false);
    stretchedImage->setVisible(false);
}

void MainWindow::onPreviewTriggered()
{
    if (previewAction->isChecked()) {
        previewAction->setChecked(false);
        store(settings::Preview, settings::PreviewOff);
    } else {
        previewAction->setChecked(true);
        store(settings::Preview, settings::PreviewOn);
    }
}

bool MainWindow::loadIntoSurfaces(const QString& path)
{
    pictures::PictureFile file(path);
    if (!file.ok())
        return false;
    // The shown picture is let go before the new one is decoded, so that two large pictures are never
    // held at once; stretchedImage keeps its reduced copy until the new picture is in.
    pictureBox->setPicture(QImage());
    if (showPicture(file.decode()))
        return true;
    pictureBox->setPicture(previousPicture());
    return false;
}

bool MainWindow::showPicture(const pictures::PictureLoad& decoded)
{
    if (!decoded.ok())
        return false;
    // stretchedImage only ever shows the picture stretched, so it needs no more than a screen's size.
    const QImage fitted = pictures::reduced(decoded.picture, ImageControl::pictureBound());
    if (fitted.isNull())
        return false;
    pictureBox->setPicture(decoded.picture);
    stretchedImage->setPicture(fitted);
    shown_ = { decoded.path, decoded.identity, decoded.picture.size() };
    ++picturesShown_;
    return true;
}

QImage MainWindow::previousPicture() const
{
    const QImage& kept = stretchedImage->picture();
    // No picture before, or one within a screen's size: stretchedImage holds it whole.
    if (shown_.path.isEmpty() || kept.size() == shown_.size)
        return kept;
    const pictures::PictureLoad again = pictures::loadPicture({ shown_.path });
    if (again.ok() && shown_.identity.known() && again.identity == shown_.identity
        && again.picture.size() == shown_.size)
        return again.picture;
    // Its file has changed or gone since: the reduced copy, at the size the picture had.
    return kept.scaled(shown_.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

pictures::PictureLoad MainWindow::shownPicture() const
{
    if (shown_.path.isEmpty())
        return {};
    return { pictureBox->picture(), {}, shown_.path, shown_.identity };
}

void MainWindow::onSurfaceDropped(const platform::DroppedData& data)
{
    if (!data.isFileList)
        return;
    const QString file = data.files.value(0);
    if (!isBitmapName(file)) {
        messages::showNotBitmap(platform_, this);
        return;
    }
    if (!loadIntoSurfaces(file))
        messages::showNotBitmap(platform_, this);
}

void MainWindow::onOpenTriggered()
{
    {
        FolderChooser chooser(state_, platform_, this);
        platform_.showModal(chooser);
    }
    if (state_.selectedFile.isEmpty())
        return;
    openSelectedFile();
}

void MainWindow::openFile(const QString& path)
{
    // Refused as a drop of it would be, before anything is remembered.
    if (!isBitmapName(path)) {
        messages::showNotBitmap(platform_, this);
        return;
    }
    state_.selectedFile = path;
    openSelectedFile();
}

void MainWindow::openFile(const QString& path, const pictures::PictureLoad& decoded)
{
    if (!isBitmapName(path)) {
        messages::showNotBitmap(platform_, this);
        return;
    }
    state_.selectedFile = path;
    openSelectedFile(decoded.path == path ? &decoded : nullptr);
}

void MainWindow::openFileWhenDecoded(const QString& path, QFuture<pictures::PictureLoad> decoding)
{
    auto* watcher = platform::makeChild<QFutureWatcher<pictures::PictureLoad>>(this);
    const quint64 before = picturesShown_;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, before] {
        // Taken, not copied: nothing but the surfaces may hold the picture once it is replaced.
        const pictures::PictureLoad decoded = watcher->future().takeResult();
        watcher->deleteLater();
        if (picturesShown_ == before)
            openFile(path, decoded);
    });
    watcher->setFuture(std::move(decoding));
}

void MainWindow::openSelectedFile(const pictures::PictureLoad* decoded)
{
    state_.currentFolder = state_.selectedFile;
    state_.currentFolder = folderOfPath(state_.currentFolder);
    store(settings::Folder, state_.currentFolder);
    if (previewAction->isChecked()) {
        if (platform_.loadedWindowCount() != 1 && thumbnailWindow_)
            platform_.unload(*thumbnailWindow_);
        openThumbnailWindow();
    }
    const bool loaded = decoded ? showPicture(*decoded) : loadIntoSurfaces(state_.selectedFile);
    if (!loaded)
        messages::showNotBitmap(platform_, this);
}

void MainWindow::onPrintTriggered()
{
    const int answer
        = platform_.messageBox(QStringLiteral("印刷しますか？"), platform::Platform::applicationTitle(),
            platform::MessageIcon::Question, platform::MessageButtons::YesNo, this);
    if (answer != platform::AnswerYes)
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

void MainWindow::onQueryUnload()
{
    if (platform_.loadedWindowCount() > 1 && thumbnailWindow_)
        platform_.unload(*thumbnailWindow_);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    onQueryUnload();
    event->accept();
}

void MainWindow::onVersionTriggered()
{
    AboutDialog about(platform_, this);
    platform_.showModal(about);
}

void MainWindow::onPictureClicked()
{
    ScrollView view(state_, platform_, shownPicture(), this);
    platform_.showModal(view);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        onResize();
    return QMainWindow::eventFilter(watched, event);
}

ThumbnailWindow* MainWindow::thumbnailWindow() const
{
    return thumbnailWindow_;
}

void MainWindow::openThumbnailWindow()
{
    thumbnailWindow_ = platform::makeChild<ThumbnailWindow>(state_, platform_, this);
    connect(thumbnailWindow_, &ThumbnailWindow::thumbnailChosen, this, &MainWindow::onThumbnailChosen);
    platform_.showModeless(*thumbnailWindow_);
}

void MainWindow::onThumbnailChosen(const QString& path)
{
    // The picture goes to both surfaces; the choice and the remembered folder stay as they are.
    if (!loadIntoSurfaces(path))
        messages::showNotBitmap(platform_, thumbnailWindow_ ? static_cast<QWidget*>(thumbnailWindow_) : this);
}
