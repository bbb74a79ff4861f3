#include "windows/chooser/FolderChooser.h"

#include "core/ChooserRules.h"
#include "core/SettingsKeys.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/controls/DialogSetup.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The dialog's inner size and its controls' places, in twips.
constexpr struct
{
    QSizeF inner { 3840, 2535 };
    QRectF driveList { 120, 120, 1695, 300 };
    QRectF folderList { 120, 480, 1695, 1560 };
    QRectF fileList { 1920, 120, 1815, 1890 };
    QRectF cancelButton { 120, 2160, 1455, 255 };
    QRectF okButton { 2280, 2160, 1455, 255 };
} Design;

} // namespace

FolderChooser::FolderChooser(platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , platform_(platform)
{
    // No button answers Esc.
    prepareFixedDialog(*this, "Form3", Design.inner, QString(), DialogEscape::Swallowed);

    driveList_ = new DriveList(this);
    driveList_->setObjectName(QStringLiteral("Drive1"));
    platform::setGeometry(*driveList_, Design.driveList);
    folderList_ = new FolderList(this);
    folderList_->setObjectName(QStringLiteral("Dir1"));
    platform::setGeometry(*folderList_, Design.folderList);
    fileList_ = new FileListBox(this);
    fileList_->setObjectName(QStringLiteral("File1"));
    platform::setGeometry(*fileList_, Design.fileList);
    auto* cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Command1"));
    platform::setGeometry(*cancelButton, Design.cancelButton);
    auto* okButton = new QPushButton(QStringLiteral("決定"), this);
    okButton->setObjectName(QStringLiteral("Command2"));
    platform::setGeometry(*okButton, Design.okButton);

    setTabOrder(driveList_, folderList_);
    setTabOrder(folderList_, fileList_);
    setTabOrder(fileList_, cancelButton);
    setTabOrder(cancelButton, okButton);
    // Enter clicks "取消" unless the focus is on "決定", which then takes Enter as an auto-default button.
    cancelButton->setDefault(true);

    // The lists start where the process is, as a fresh folder list does.
    const QList<platform::Drive> drives = platform_.drives();
    driveList_->setDrives(drives);
    folderList_->setDrives(drives);
    const QString start = platform::nearestUsableFolder(platform::startFolder(), drives.value(0).root);
    driveList_->setDrive(start);
    folderList_->setPath(start);
    fileList_->setPath(start);

    connect(driveList_, &DriveList::changed, this, &FolderChooser::onDriveListChanged);
    connect(folderList_, &FolderList::changed, this, &FolderChooser::onFolderListChanged);
    connect(fileList_, &FileListBox::fileSelected, this, &FolderChooser::onFileListClicked);
    connect(cancelButton, &QPushButton::clicked, this, &FolderChooser::onCancelClicked);
    connect(okButton, &QPushButton::clicked, this, &FolderChooser::onOkClicked);

    onLoad();
}

FolderChooser::~FolderChooser() = default;

void FolderChooser::onLoad()
{
    const QString folder
        = platform_.settings().get(settings::Application, settings::Section, settings::Folder, QString());
    if (!folder.isEmpty()) {
        // A remembered folder may be gone (moved, removed, its drive unplugged, or "ERROR"): open at
        // the nearest folder that is still there instead.
        const QString place = platform::nearestUsableFolder(folder, folderList_->path());
        driveList_->setDrive(place);
        folderList_->setPath(place);
    }
    fileList_->setPattern(QStringLiteral("*.bmp"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    driveList_->setFocus();
}

void FolderChooser::onDriveListChanged()
{
    if (folderList_->setPath(driveList_->drive()))
        return;
    // A drive that cannot be read (no medium, no permission): stay on the folder shown.
    const QSignalBlocker quiet(driveList_);
    driveList_->setDrive(folderList_->path());
}

void FolderChooser::onFolderListChanged()
{
    fileList_->setPath(folderList_->path());
}

void FolderChooser::onFileListClicked()
{
    chosenFile_ = chooser::joinFolderAndName(
        fileList_->path(), fileList_->itemText(fileList_->selectedIndex()), platform::nativeSeparator());
    platform::setCaption(*this, *chosenFile_);
}

void FolderChooser::onCancelClicked()
{
    chosenFile_ = QString();
    done(QDialog::Rejected);
}

void FolderChooser::onOkClicked()
{
    done(QDialog::Rejected);
}

void FolderChooser::closeEvent(QCloseEvent* event)
{
    // The close box ends the dialog and leaves the choice as it is.
    done(QDialog::Rejected);
    event->accept();
}
