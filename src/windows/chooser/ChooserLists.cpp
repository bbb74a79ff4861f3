#include "windows/chooser/ChooserLists.h"

#include "core/ChooserRules.h"
#include "core/FileOrdering.h"
#include "platform/Paths.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent)
{
    const QString name = QStringLiteral("ドライブ");
    setAccessibleName(name);
    // Qt names a combo box by its current item on Linux, where a reader takes its name from the label
    // that names it: one that only a reader sees.
    if (parent) {
        auto* label = new QLabel(name, parent);
        label->setBuddy(this);
        label->hide();
    }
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
    setAccessibleName(QStringLiteral("フォルダ"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line is one icon and one line of text: laid out without measuring each.
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this,
        [this](const QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
}

void FolderList::showFolder(const QString& folder, const QStringList& subFolders)
{
    const bool differs = folder != path_;
    path_ = folder;
    clear();
    const QChar separator = platform::nativeSeparator();
    QString root = platform::driveOf(path_, drives_);
    if (root.isEmpty())
        root = path_;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Each level is indented one step further, as in a tree, as far as the list's width allows. A
    // screen reader is told the names alone.
    const QString step = QStringLiteral("  ");
    const QStringList chain = chooser::folderChain(path_, root, separator);
    const int deepest = int(chain.size()) - (subFolders.isEmpty() ? 1 : 0);
    const int stepWidth = fontMetrics().horizontalAdvance(step);
    const int listWidth = width() - 2 * frameWidth();
    const auto indent = [&](int level) {
        return step.repeated(chooser::indentSteps(level, deepest, stepWidth, listWidth));
    };
    QStringList names;
    QStringList folders;
    names.reserve(chain.size() + subFolders.size());
    folders.reserve(names.capacity());
    for (const QString& entry : chain) {
        names.append(platform::displayPath(chooser::folderName(entry, root, separator)));
        folders.append(entry);
    }
    for (const QString& name : subFolders) {
        names.append(platform::displayPath(name));
        folders.append(chooser::joinFolderAndName(path_, name, separator));
    }
    QStringList texts;
    texts.reserve(names.size());
    for (int row = 0; row < names.size(); ++row)
        texts.append(indent(std::min(row, int(chain.size()))) + names.at(row));
    // All lines at once: one by one, each insertion costs the view a round of its own.
    addItems(texts);
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* line = item(row);
        line->setIcon(row < chain.size() ? openIcon : closedIcon);
        line->setData(Qt::UserRole, folders.at(row));
        line->setData(Qt::AccessibleTextRole, names.at(row));
    }
    setCurrentRow(int(chain.size()) - 1);
    scrollToItem(currentItem());
    if (differs)
        emit changed();
}

void FolderList::keyPressEvent(QKeyEvent* event)
{
    // Space opens the highlighted folder, so that the keyboard can change folders; Enter is left to
    // the dialog's default button.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (const QListWidgetItem* highlighted = currentItem()) {
            open(highlighted->data(Qt::UserRole).toString());
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

FileListBox::FileListBox(QWidget* parent)
    : QListWidget(parent)
{
    setAccessibleName(QStringLiteral("ファイル"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_ && selectedIndex() >= 0)
            emit fileSelected();
    });
}

void FileListBox::setFolder(const QString& folder, const QStringList& names)
{
    path_ = folder;
    names_ = names;
    fill();
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    fill();
}

void FileListBox::fill()
{
    filling_ = true;
    clear();
    shown_ = filenames::matching(names_, pattern_);
    // Shown readably; the name kept is the file's own, bytes and all.
    QStringList texts;
    texts.reserve(shown_.size());
    for (const QString& name : std::as_const(shown_))
        texts.append(platform::displayPath(name));
    // All lines at once: one by one, each insertion costs the view a round of its own.
    addItems(texts);
    filling_ = false;
}

int FileListBox::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

QString FileListBox::itemText(int index) const
{
    return shown_.value(index);
}
