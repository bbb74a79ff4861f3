#pragma once

#include <QDialog>

class DriveList;
class FileListBox;
class FolderList;
class QPushButton;
struct ViewerState;
namespace platform {
class Platform;
}

// The file chooser: drive, folder and file lists; hands the clicked file back in selectedFile.
// A fixed dialog; "取消" is its default button and nothing answers Esc.
class FolderChooser : public QDialog
{
    Q_OBJECT
public:
    FolderChooser(ViewerState& state, platform::Platform& platform, QWidget* parent = nullptr);
    ~FolderChooser() override;

    DriveList* driveList = nullptr;
    FolderList* folderList = nullptr;
    FileListBox* fileList = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* okButton = nullptr;

    void onLoad();
    void onDriveListChanged();
    void onFolderListChanged();
    void onFileListClicked();
    void onCancelClicked();
    void onOkClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ViewerState& state_;
    platform::Platform& platform_;
};
