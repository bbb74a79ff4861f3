#include "windows/chooser/Form3.h"

#include "core/Module1.h"
#include "platform/Drives.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/ChooserRules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

Form3::Form3(Module1& module, platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , module_(module)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form3"));
    platform_.windowLoaded(*this);
    // Fixed frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::wholePixels(3840), platform::wholePixels(2535));

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    platform::setGeometry(*Drive1, QRectF(120, 120, 1695, 300));
    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    platform::setGeometry(*Dir1, QRectF(120, 480, 1695, 1560));
    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    platform::setGeometry(*File1, QRectF(1920, 120, 1815, 1890));
    Command1 = new QPushButton(QStringLiteral("取消"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    platform::setGeometry(*Command1, QRectF(120, 2160, 1455, 255));
    Command2 = new QPushButton(QStringLiteral("決定"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    platform::setGeometry(*Command2, QRectF(2280, 2160, 1455, 255));

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, Command1);
    setTabOrder(Command1, Command2);
    // Enter clicks "取消" unless the focus is on "決定", which then takes Enter as an auto-default button.
    Command1->setDefault(true);

    // The lists start where the process is, as a fresh folder list does.
    const QList<platform::Drive> drives = platform_.drives();
    Drive1->setDrives(drives);
    Dir1->setDrives(drives);
    const QString start = platform::nearestUsableFolder(platform::startFolder(), drives.value(0).root);
    Drive1->setDrive(start);
    Dir1->setPath(start);
    File1->setPath(start);

    connect(Drive1, &DriveList::changed, this, &Form3::Drive1_Change);
    connect(Dir1, &FolderList::changed, this, &Form3::Dir1_Change);
    connect(File1, &FileList::clicked, this, &Form3::File1_Click);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);

    Form_Load();
}

Form3::~Form3() = default;

void Form3::Form_Load()
{
    const QString folder
        = platform_.settings().get(settings::Application, settings::Section, settings::Folder, QString());
    if (!folder.isEmpty()) {
        // A remembered folder may be gone (moved, removed, its drive unplugged, or "ERROR"): open at
        // the nearest folder that is still there instead.
        const QString place = platform::nearestUsableFolder(folder, Dir1->path());
        Drive1->setDrive(place);
        Dir1->setPath(place);
    }
    File1->setPattern(QStringLiteral("*.bmp"));
    setWindowTitle(QStringLiteral("フォルダ選択"));
    Drive1->setFocus();
}

void Form3::Drive1_Change()
{
    if (Dir1->setPath(Drive1->drive()))
        return;
    // A drive that cannot be read (no medium, no permission): stay on the folder shown.
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(Dir1->path());
}

void Form3::Dir1_Change()
{
    File1->setPath(Dir1->path());
}

void Form3::File1_Click()
{
    module_.SelectedFile = chooser::joinFolderAndName(
        File1->path(), File1->itemText(File1->selectedIndex()), platform::nativeSeparator());
    platform::setCaption(*this, module_.SelectedFile);
}

void Form3::Command1_Click()
{
    module_.SelectedFile.clear();
    platform_.unload(*this);
}

void Form3::Command2_Click()
{
    platform_.unload(*this);
}

void Form3::keyPressEvent(QKeyEvent* event)
{
    // No button answers Esc.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form3::closeEvent(QCloseEvent* event)
{
    // The close box unloads the dialog and leaves SelectedFile as it is.
    platform_.unload(*this);
    event->accept();
}
