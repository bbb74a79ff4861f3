#include "windows/chooser/FolderChooser.h"

#include "core/ChooserRules.h"
#include "core/ViewerState.h"
#include "platform/Drives.h"
#include "platform/Ownership.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/controls/EscapeFilter.h"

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

FolderChooser::FolderChooser(ViewerState& state, platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , state_(state)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form3"));
    platform_.windowLoaded(*this);
    platform::makeFixedDialog(*this, Design.inner);
    platform::makeChild<EscapeFilter>(*this); // no button answers Esc

    driveList = platform::makeChild<DriveList>(this);
    driveList->setObjectName(QStringLiteral("Drive1"));
    platform::setGeometry(*driveList, Design.driveList);
    folderList = platform::makeChild<FolderList>(this);
    folderList->setObjectName(QStringLiteral("Dir1"));
    platform::setGeometry(*folderList, Design.folderList);
    fileList = platform::makeChild<FileListBox>(this);
    fileList->setObjectName(QStringLiteral("File1"));
    platform::setGeometry(*fileList, Design.fileList);
    cancelButton = platform::makeChild<QPushButton>(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Command1"));
    platform::setGeometry(*cancelButton, Design.cancelButton);
    okButton = platform::makeChild<QPushButton>(QStringLiteral("決定"), this);
    okButton->setObjectName(QStringLiteral("Command2"));
    platform::setGeometry(*okButton, Design.okButton);

    setTabOrder(driveList, folderList);
    setTabOrder(folderList, fileList);
    setTabOrder(fileList, cancelButton);
    setTabOrder(cancelButton, okButton);
    // Enter clicks "取消" unless the focus is on "決定", which then takes Enter as an auto-default button.
    cancelButton->setDefault(true);

    // The lists start where the process is, as a fresh folder list does.
    const QList<platform::Drive> drives = platform_.drives();
    driveList->setDrives(drives);
    folderList->setDrives(drives);
    const QString start = platform::nearestUsableFolder(platform::startFolder(), drives.value(0).root);
    driveList->setDrive(start);
    folderList->setPath(start);
    fileList->setPath(start);

    connect(driveList, &DriveList::changed, this, &FolderChooser::onDriveListChanged);
    connect(folderList, &FolderList::changed, this, &FolderChooser::onFolderListChanged);
    connect(fileList, &FileListBox::clicked, this, &FolderChooser::onFileListClicked);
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
        const QString place = platform::nearestUsableFolder(folder, folderList->path());
        driveList->setDrive(place);
        folderList->setPath(place);
    }
    fileList->setPattern(QStringLiteral("*.bmp"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    driveList->setFocus();
}

void FolderChooser::onDriveListChanged()
{
    if (folderList->setPath(driveList->drive()))
        return;
    // A drive that cannot be read (no medium, no permission): stay on the folder shown.
    const QSignalBlocker quiet(driveList);
    driveList->setDrive(folderList->path());
}

void FolderChooser::onFolderListChanged()
{
    fileList->setPath(folderList->path());
}

void FolderChooser::onFileListClicked()
{
    state_.selectedFile = chooser::joinFolderAndName(
        fileList->path(), fileList->itemText(fileList->selectedIndex()), platform::nativeSeparator());
    platform::setCaption(*this, state_.selectedFile);
}

void FolderChooser::onCancelClicked()
{
    state_.selectedFile.clear();
    platform_.unload(*this);
}

void FolderChooser::onOkClicked()
{
    platform_.unload(*this);
}

void FolderChooser::closeEvent(QCloseEvent* event)
{
    // The close box unloads the dialog and leaves selectedFile as it is.
    platform_.unload(*this);
    event->accept();
}
