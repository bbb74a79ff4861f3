#include "windows/chooser/ChooserLists.h"

#include "core/ChooserRules.h"
#include "core/FileOrdering.h"
#include "platform/Paths.h"

#include <QSignalBlocker>
#include <QStyle>

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, &DriveList::changed);
}

void DriveList::setDrives(const QList<platform::Drive>& drives)
{
    const QSignalBlocker quiet(this);
    drives_ = drives;
    clear();
    for (const platform::Drive& drive : drives_)
        addItem(drive.label, drive.root);
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& text)
{
    const QString root = platform::driveOf(text, drives_);
    const int index = findData(root);
    if (index >= 0)
        setCurrentIndex(index);
}

FolderList::FolderList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemDoubleClicked, this, &FolderList::open);
}

bool FolderList::setPath(const QString& folder)
{
    const QString wanted = platform::cleanFolder(folder);
    if (!platform::isUsableFolder(wanted))
        return false;
    const bool differs = wanted != path_;
    path_ = wanted;
    fill();
    if (differs)
        emit changed();
    return true;
}

void FolderList::fill()
{
    clear();
    const QChar separator = platform::nativeSeparator();
    QString root = platform::driveOf(path_, drives_);
    if (root.isEmpty())
        root = path_;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Each level is indented one step further, as in a tree.
    const QString step = QStringLiteral("  ");
    const QStringList chain = chooser::folderChain(path_, root, separator);
    int level = 0;
    for (const QString& folder : chain) {
        auto* item = new QListWidgetItem(openIcon,
            step.repeated(level) + platform::displayPath(chooser::folderName(folder, root, separator)), this);
        item->setData(Qt::UserRole, folder);
        ++level;
    }
    setCurrentRow(int(chain.size()) - 1);
    QStringList names = platform::subFolderNames(path_);
    filenames::sortForUser(names);
    for (const QString& name : names) {
        auto* item
            = new QListWidgetItem(closedIcon, step.repeated(level) + platform::displayPath(name), this);
        item->setData(Qt::UserRole, chooser::joinFolderAndName(path_, name, separator));
    }
    scrollToItem(currentItem());
}

void FolderList::open(QListWidgetItem* item)
{
    if (item)
        setPath(item->data(Qt::UserRole).toString());
}

FileListBox::FileListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_ && selectedIndex() >= 0)
            emit fileSelected();
    });
}

void FileListBox::setPath(const QString& folder)
{
    path_ = platform::cleanFolder(folder);
    refresh();
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    refresh();
}

void FileListBox::refresh()
{
    filling_ = true;
    clear();
    QStringList names = filenames::matching(platform::fileNames(path_), pattern_);
    filenames::sortForUser(names);
    for (const QString& name : std::as_const(names)) {
        // Shown readably; the name kept is the file's own, bytes and all.
        auto* entry = new QListWidgetItem(platform::displayPath(name), this);
        entry->setData(Qt::UserRole, name);
    }
    filling_ = false;
}

int FileListBox::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

QString FileListBox::itemText(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::UserRole).toString() : QString();
}
