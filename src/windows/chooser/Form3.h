#pragma once

#include <QDialog>

class DriveList;
class FileList;
class FolderList;
class QPushButton;
struct Module1;
namespace platform {
class Platform;
}

// The file chooser: drive, folder and file lists; hands the clicked file back in SelectedFile.
// A fixed dialog; "取消" is its default button and nothing answers Esc.
class Form3 : public QDialog
{
    Q_OBJECT
public:
    Form3(Module1& module, platform::Platform& platform, QWidget* parent = nullptr);
    ~Form3() override;

    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void File1_Click();
    void Command1_Click();
    void Command2_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Module1& module_;
    platform::Platform& platform_;
};
