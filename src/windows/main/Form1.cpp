/*
 * Runs the main window: menus, two surfaces for one picture, and the settings that outlive a
 * session. A file from the chooser or from openFile() goes through openSelectedFile(), which
 * remembers its folder and may open the thumbnail window before loading; a dropped file goes
 * straight to LoadIntoSurfaces(). The menu handlers keep check marks, visible surface and stored
 * settings in step. The chosen file and folder live in the shared Module1, which the chooser,
 * thumbnail and scroll windows are also given.
 */
#include "windows/main/Form1.h"

#include "core/Module1.h"
#include "platform/Picture.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/about/frmAbout.h"
#include "windows/chooser/Form3.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/Form4.h"
#include "windows/thumbs/Form2.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>

// The order matters: Form_Load() sets check marks and sizes, so the menus and surfaces must exist
// before it. The event filter goes on last, so that resizes during the load do not run
// Form_Resize().
Form1::Form1(Module1& module, platform::Platform& platform, QWidget* parent)
    : QMainWindow(parent)
    , module_(module)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form1"));
    platform_.windowLoaded(*this);

    mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpen = addItem(mnuFile, "mnuOpen", QStringLiteral("開く(&O)"), &Form1::mnuOpen_Click);
    mnuSep1 = addSeparator(mnuFile, "mnuSep1");
    mnuPrint = addItem(mnuFile, "mnuPrint", QStringLiteral("印刷(&P)"), &Form1::mnuPrint_Click);
    mnuSep2 = addSeparator(mnuFile, "mnuSep2");
    mnuEnd = addItem(mnuFile, "mnuEnd", QStringLiteral("終了(&X)"), &Form1::mnuEnd_Click);

    mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuImage
        = addItem(mnuView, "mnuImage", QStringLiteral("フォームサイズに合わせる"), &Form1::mnuImage_Click);
    mnuPicture
        = addItem(mnuView, "mnuPicture", QStringLiteral("画像サイズに合わせる"), &Form1::mnuPicture_Click);
    mnuSep3 = addSeparator(mnuView, "mnuSep3");
    mnuPreview = addItem(mnuView, "mnuPreview", QStringLiteral("プレビュー表示"), &Form1::mnuPreview_Click);
    // No action group ties the two display modes together; their handlers must clear each other's
    // mark.
    for (QAction* item : { mnuImage, mnuPicture, mnuPreview })
        item->setCheckable(true);

    mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuVersion = addItem(mnuHelp, "mnuVersion", QStringLiteral("バージョン(&V)"), &Form1::mnuVersion_Click);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    setCentralWidget(client_);
    Picture1 = new PictureBox(client_);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Image1 = new ImageControl(client_);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Only Picture1's click is connected, so clicking the stretched Image1 does nothing.
    connect(Picture1, &PictureBox::clicked, this, &Form1::Picture1_Click);
    // A drop is handled once the drag has ended: the source program waits for our answer to the
    // drop, and must not be held frozen behind a message box.
    const auto later = [this](const platform::DroppedData& data) {
        // The lambda holds its own copy of data, as the signal's reference may be gone when the
        // queued call runs.
        QMetaObject::invokeMethod(
            this, [this, data] { Surface_OLEDragDrop(data); }, Qt::QueuedConnection);
    };
    connect(Picture1, &PictureBox::dropped, this, later);
    connect(Image1, &ImageControl::dropped, this, later);

    Form_Load();
    client_->installEventFilter(this);
}

// form2_ is a QPointer: if the thumbnail window has already been destroyed it is null, and the
// delete does nothing.
Form1::~Form1()
{
    // The thumbnail window refers to this one; it must not outlive it.
    delete form2_;
}

// Handlers of checkable items see the mark as it was before the click. With プレビュー表示 off, Qt turns
// it on, the lambda turns it off again, and the handler finds it off and switches it on.
// setChecked() does not emit triggered(), so this cannot loop.
QAction* Form1::addItem(QMenu* menu, const char* name, const QString& caption, void (Form1::*handler)())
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

QAction* Form1::addSeparator(QMenu* menu, const char* name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

// A failed save is only reported. Callers carry on, so the new choice still holds for this
// session.
void Form1::store(const QString& key, const QString& value)
{
    if (!platform_.settings().save(settings::Application, settings::Section, key, value)) {
        platform_.messageBox(QStringLiteral("設定を保存できませんでした。\n%1")
                                 .arg(platform_.settings().location(settings::Application)),
            QStringLiteral("ピコミル"), platform::MessageIcon::Critical, platform::MessageButtons::Ok, this);
    }
}

QSizeF Form1::innerSize() const
{
    // Before the first show Qt has not laid the window out yet; do it now so that the client
    // area already has the size set at Load.
    if (!isVisible() && layout())
        layout()->activate();
    return platform::innerSize(*client_);
}

void Form1::Form_Load()
{
    setWindowTitle(QStringLiteral("ピコミル"));

    const float screenWidth = float(platform::screenWidthTwips());
    const float screenHeight = float(platform::screenHeightTwips());
    // A third of the screen each way, a tenth in from the top left: on a screen 28800 twips wide,
    // left is 2880 and width 9600.
    platform::setOuterGeometry(
        *this, QRectF(screenWidth / 10, screenHeight / 10, screenWidth / 3, screenHeight / 3));

    // Measured only after the outer geometry is set, since both surfaces start out filling the
    // resulting client area.
    const QSizeF inner = innerSize();
    platform::setGeometry(*Picture1, QRectF(QPointF(0, 0), inner));
    Picture1->setAcceptsFiles(true);
    // With no picture yet, turning auto-size on leaves the size just given untouched.
    Picture1->setAutoSize(true);
    platform::setGeometry(*Image1, QRectF(QPointF(0, 0), inner));
    Image1->setAcceptsFiles(true);
    Image1->setStretch(true);

    const QString target = platform_.settings().get(
        settings::Application, settings::Section, settings::Target, settings::TargetImage);
    // Any stored value other than TargetImage selects Picture1, so exactly one surface starts
    // visible.
    if (target == settings::TargetImage) {
        mnuImage->setChecked(true);
        Image1->setVisible(true);
        Picture1->setVisible(false);
    } else {
        mnuPicture->setChecked(true);
        Picture1->setVisible(true);
        Image1->setVisible(false);
    }

    const QString preview = platform_.settings().get(
        settings::Application, settings::Section, settings::Preview, settings::PreviewOff);
    if (preview == settings::PreviewOn)
        mnuPreview->setChecked(true);
}

// Stretches Image1 to the client area, keeping its top-left corner. A hidden Image1 is skipped and
// so may hold an outdated size until it is shown again. isVisibleTo() also answers true before the
// window itself has been shown.
void Form1::Form_Resize()
{
    if (!Image1->isVisibleTo(this))
        return;
    const QRectF place = platform::geometry(*Image1);
    platform::setGeometry(*Image1, QRectF(place.topLeft(), innerSize()));
}

void Form1::mnuImage_Click()
{
    store(settings::Target, settings::TargetImage);
    mnuImage->setChecked(true);
    Image1->setVisible(true);
    // Must follow setVisible(true), as Form_Resize() ignores a hidden Image1; the window may have
    // changed size in the meantime.
    Form_Resize();
    mnuPicture->setChecked(false);
    Picture1->setVisible(false);
}

// No resize is needed here: Picture1 follows its picture's size, not the window's.
void Form1::mnuPicture_Click()
{
    store(settings::Target, settings::TargetPicture);
    mnuPicture->setChecked(true);
    Picture1->setVisible(true);
    mnuImage->setChecked(false);
    Image1->setVisible(false);
}

// Changes only the mark and the setting. An open thumbnail window stays, and a new one appears
// when the next file is opened.
void Form1::mnuPreview_Click()
{
    if (mnuPreview->isChecked()) {
        mnuPreview->setChecked(false);
        store(settings::Preview, settings::PreviewOff);
    } else {
        mnuPreview->setChecked(true);
        store(settings::Preview, settings::PreviewOn);
    }
}

// Both surfaces are loaded whichever is visible, so switching the display mode needs no file
// access.
bool Form1::LoadIntoSurfaces(const QString& path)
{
    bool ok = true;
    platform::PictureLoad forPicture = platform::loadPicture(path);
    if (forPicture.ok())
        Picture1->setPicture(forPicture.picture);
    else
        ok = false;
    // Lets go of the first load before the second decode begins; Picture1 keeps its own share of
    // the pixels.
    forPicture = {};
    // Image1 only ever shows the picture stretched, so its load needs no more than a screen's size.
    const platform::PictureLoad forImage = platform::loadPictureScaled(path, ImageControl::pictureBound());
    if (forImage.ok())
        Image1->setPicture(forImage.picture);
    else
        ok = false;
    return ok;
}

void Form1::Surface_OLEDragDrop(const platform::DroppedData& data)
{
    if (!data.isFileList)
        return;
    // Only the first dropped file counts; value(0) gives an empty name for an empty list. A drop
    // leaves SelectedFile and the remembered folder alone.
    const QString file = data.files.value(0);
    if (!isBitmapName(file)) {
        ShowNotBmpMessage(platform_, this);
        return;
    }
    if (!LoadIntoSurfaces(file))
        ShowNotBmpMessage(platform_, this);
}

void Form1::mnuOpen_Click()
{
    {
        // The inner block destroys the chooser before the file is opened, so any message or
        // thumbnail window comes after it has gone.
        Form3 chooser(module_, platform_, this);
        platform_.showModal(chooser);
    }
    if (module_.SelectedFile.isEmpty())
        return;
    openSelectedFile();
}

void Form1::openFile(const QString& path)
{
    // Refused as a drop of it would be, before anything is remembered.
    if (!isBitmapName(path)) {
        ShowNotBmpMessage(platform_, this);
        return;
    }
    module_.SelectedFile = path;
    openSelectedFile();
}

// The folder is stored before the picture is loaded, so it is remembered even if the load then
// fails. CurrentFolder must be set before Form2 is built, as that window receives module_.
void Form1::openSelectedFile()
{
    module_.CurrentFolder = module_.SelectedFile;
    module_.CurrentFolder = FolderOfPath(module_.CurrentFolder);
    store(settings::Folder, module_.CurrentFolder);
    if (mnuPreview->isChecked()) {
        // unload() takes a reference, so form2_ has to be non-null whatever the window count says.
        if (platform_.loadedWindowCount() != 1 && form2_)
            platform_.unload(*form2_);
        form2_ = new Form2(module_, platform_, *this);
        platform_.showModeless(*form2_);
    }
    if (!LoadIntoSurfaces(module_.SelectedFile))
        ShowNotBmpMessage(platform_, this);
}

void Form1::mnuPrint_Click()
{
    const int answer = platform_.messageBox(QStringLiteral("印刷しますか？"), QStringLiteral("ピコミル"),
        platform::MessageIcon::Question, platform::MessageButtons::YesNo, this);
    if (answer != platform::AnswerYes)
        return;
    // client_ holds the surfaces but not the menu bar, so the print shows the picture area alone.
    switch (platform_.printWindowImage(*client_)) {
    case platform::PrintResult::Printed:
        break;
    case platform::PrintResult::NoPrinter:
        platform_.messageBox(QStringLiteral("印刷できません。プリンタが見つかりません。"),
            QStringLiteral("ピコミル"), platform::MessageIcon::Critical, platform::MessageButtons::Ok, this);
        break;
    case platform::PrintResult::Failed:
        platform_.messageBox(QStringLiteral("印刷できませんでした。"), QStringLiteral("ピコミル"),
            platform::MessageIcon::Critical, platform::MessageButtons::Ok, this);
        break;
    }
}

void Form1::mnuEnd_Click()
{
    close();
}

// Called from closeEvent(), so the thumbnail window is taken down however the main window is
// closed, 終了 included.
void Form1::Form_QueryUnload()
{
    if (platform_.loadedWindowCount() > 1 && form2_)
        platform_.unload(*form2_);
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    event->accept();
}

void Form1::mnuVersion_Click()
{
    frmAbout about(platform_, this);
    platform_.showModal(about);
}

void Form1::Picture1_Click()
{
    Form4 view(module_, platform_, this);
    platform_.showModal(view);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // The client area is watched rather than the window, because its size is what Image1 must
    // match. The event is passed on, so client_ still handles it.
    if (watched == client_ && event->type() == QEvent::Resize)
        Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

Form2* Form1::thumbnailWindow() const
{
    return form2_;
}
