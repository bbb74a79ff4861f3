#include "windows/chooser/FolderChooser.h"

#include "core/ChooserRules.h"
#include "core/FolderReader.h"
#include "core/SettingsKeys.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/InputHold.h"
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

    reader_ = new chooser::FolderReader(this);
    hold_ = new InputHold(*this);
    // While a reading runs the lists are empty or show the one before: a click or key meant for them
    // would land on whatever the reading puts there, which the user never saw.
    hold_->dropInputTo(*driveList_);
    hold_->dropInputTo(*folderList_);
    hold_->dropInputTo(*fileList_);
    connect(reader_, &chooser::FolderReader::done, this, &FolderChooser::onFolderRead);
    connect(driveList_, &DriveList::changed, this, &FolderChooser::onDriveListChanged);
    connect(folderList_, &FolderList::openRequested, this, &FolderChooser::onFolderOpened);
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
    // The drives and the folder are read away from the GUI thread, the drives too: a dead mount
    // would hold up asking for its size. A remembered folder may be gone (moved, removed, its drive
    // unplugged, or "ERROR"): the nearest folder that is still there opens instead, else the
    // process's own.
    read(Reading::Opening, [source = platform_.folderSource(), folder] {
        const QList<platform::Drive> drives = source->drives();
        const QString place = chooser::openingFolder(folder, platform::startFolder(), drives.value(0).root);
        chooser::FolderReading reading = chooser::readingOf(place, source->readFolder(place));
        reading.drives = drives;
        return reading;
    });
    // Set before any name arrives, so that the file list is filled once.
    fileList_->setPattern(QStringLiteral("*.bmp"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    driveList_->setFocus();
}

void FolderChooser::read(Reading reading, chooser::FolderReader::Job job)
{
    reading_ = reading;
    reader_->start(std::move(job));
    platform::showHourglass(*this);
    hold_->hold();
}

void FolderChooser::onFolderRead(const chooser::FolderReading& reading)
{
    const bool refused = reading.folder.isEmpty();
    switch (reading_) {
    case Reading::Opening: {
        const QList<platform::Drive> drives = reading.drives.value_or(QList<platform::Drive>());
        driveList_->setDrives(drives);
        folderList_->setDrives(drives);
        // The drive list follows the folder, as its own Change would only read the drive's root first.
        const QSignalBlocker quiet(driveList_);
        driveList_->setDrive(reading.folder);
        break;
    }
    case Reading::Drive:
        if (refused) {
            // A drive that cannot be read (no medium, no permission): stay on the folder shown.
            const QSignalBlocker quiet(driveList_);
            driveList_->setDrive(folderList_->path());
        }
        break;
    case Reading::Folder:
        break;
    }
    if (!refused) {
        folderFiles_ = reading.files;
        folderList_->showFolder(reading.folder, reading.subFolders);
    }
    platform::showDefaultPointer(*this);
    // What the user did meanwhile, now that the lists are as it was done to them.
    hold_->release();
}

void FolderChooser::onDriveListChanged()
{
    readFolder(Reading::Drive, driveList_->drive());
}

void FolderChooser::onFolderOpened(const QString& folder)
{
    readFolder(Reading::Folder, folder);
}

void FolderChooser::readFolder(Reading reading, const QString& folder)
{
    read(reading, [source = platform_.folderSource(), place = platform::cleanFolder(folder)] {
        return chooser::readingOf(place, source->readFolder(place));
    });
}

void FolderChooser::onFolderListChanged()
{
    fileList_->setFolder(folderList_->path(), folderFiles_);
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

void FolderChooser::done(int result)
{
    // A reading still running is no longer wanted, and never waited for; nor is input that waits.
    reader_->cancel();
    hold_->discard();
    platform::showDefaultPointer(*this);
    QDialog::done(result);
}

void FolderChooser::closeEvent(QCloseEvent* event)
{
    // The close box ends the dialog and leaves the choice as it is.
    done(QDialog::Rejected);
    event->accept();
}
