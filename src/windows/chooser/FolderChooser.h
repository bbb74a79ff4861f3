#pragma once

#include <QDialog>
#include <optional>

class DriveList;
class FileListBox;
class FolderList;
class QPushButton;
namespace platform {
class Platform;
}

// The file chooser: drive, folder and file lists; once closed, chosenFile() is the user's choice.
// A fixed dialog; "取消" is its default button and nothing answers Esc.
class FolderChooser : public QDialog
{
    Q_OBJECT
public:
    explicit FolderChooser(platform::Platform& platform, QWidget* parent = nullptr);
    ~FolderChooser() override;

    // The file last clicked, or empty after 取消; none when the user left by 決定 or the close box
    // without a click, so that the choice made before stays.
    std::optional<QString> chosenFile() const { return chosenFile_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void onLoad();
    void onDriveListChanged();
    void onFolderListChanged();
    void onFileListClicked();
    void onCancelClicked();
    void onOkClicked();

    platform::Platform& platform_;
    std::optional<QString> chosenFile_;
    DriveList* driveList_ = nullptr;
    FolderList* folderList_ = nullptr;
    FileListBox* fileList_ = nullptr;
};
