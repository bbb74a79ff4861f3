#pragma once

#include "core/FolderReader.h"

#include <QDialog>
#include <QStringList>
#include <optional>

class DriveList;
class FileListBox;
class FolderList;
class InputHold;
class QPushButton;
namespace platform {
class Platform;
}

// The file chooser: drive, folder and file lists; once closed, chosenFile() is the user's choice.
// A fixed dialog; "取消" is its default button and nothing answers Esc.
// Drives and folders are read away from the GUI thread; meanwhile the dialog paints and shows the
// busy pointer, and what the user does is handled once the reading is shown, in the order it was
// done. Its close box closes it at once, whatever is being read.
class FolderChooser : public QDialog
{
    Q_OBJECT
public:
    explicit FolderChooser(platform::Platform& platform, QWidget* parent = nullptr);
    ~FolderChooser() override;

    // The file last clicked, or empty after 取消; none when the user left by 決定 or the close box
    // without a click, so that the choice made before stays.
    std::optional<QString> chosenFile() const { return chosenFile_; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What the reading under way is for.
    enum class Reading { Opening, Drive, Folder };

    void onLoad();
    void read(Reading reading, chooser::FolderReader::Job job);
    void readFolder(Reading reading, const QString& folder);
    void onFolderRead(const chooser::FolderReading& reading);
    void onDriveListChanged();
    void onFolderOpened(const QString& folder);
    void onFolderListChanged();
    void onFileListClicked();
    void onCancelClicked();
    void onOkClicked();

    platform::Platform& platform_;
    std::optional<QString> chosenFile_;
    DriveList* driveList_ = nullptr;
    FolderList* folderList_ = nullptr;
    FileListBox* fileList_ = nullptr;
    chooser::FolderReader* reader_ = nullptr;
    InputHold* hold_ = nullptr;
    Reading reading_ = Reading::Opening;
    QStringList folderFiles_; // the files of the folder read last
    chooser::FileLines folderLines_; // and the lines the file list shows of them
};
