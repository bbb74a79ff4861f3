#include "windows/chooser/ChooserLists.h"

#include "core/ChooserRules.h"
#include "core/FileOrdering.h"
#include "platform/Paths.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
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

// The lines as the view reads them: text only, none editable.
class FileListBox::Lines : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const chooser::FileLines& lines() const { return lines_; }
    // The old lines out, then the new ones in, each in one go.
    void setLines(chooser::FileLines lines)
    {
        if (!lines_.texts.isEmpty()) {
            beginRemoveRows({}, 0, int(lines_.texts.size()) - 1);
            lines_.names.clear();
            lines_.texts.clear();
            endRemoveRows();
        }
        if (lines.texts.isEmpty()) {
            lines_.pattern = lines.pattern;
            return;
        }
        beginInsertRows({}, 0, int(lines.texts.size()) - 1);
        lines_ = std::move(lines);
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(lines_.texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= lines_.texts.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return lines_.texts.at(index.row());
        return {};
    }

private:
    chooser::FileLines lines_;
};

FileListBox::FileListBox(QWidget* parent)
    : QListView(parent)
    , lines_(new Lines(this))
{
    setModel(lines_);
    setAccessibleName(QStringLiteral("ファイル"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every line is one line of text: laid out without measuring each.
    setUniformItemSizes(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!filling_ && selectedIndex() >= 0)
            emit fileSelected();
    });
}

FileListBox::~FileListBox() = default;

void FileListBox::setFolder(const QString& folder, const QStringList& names, const chooser::FileLines& lines)
{
    path_ = folder;
    names_ = names;
    showLines(lines.pattern == pattern_ ? lines : chooser::fileLinesOf(names_, pattern_));
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    showLines(chooser::fileLinesOf(names_, pattern_));
}

void FileListBox::showLines(chooser::FileLines lines)
{
    filling_ = true;
    lines_->setLines(std::move(lines));
    filling_ = false;
}

int FileListBox::count() const
{
    return lines_->rowCount();
}

QString FileListBox::text(int row) const
{
    return lines_->lines().texts.value(row);
}

QList<int> FileListBox::rowsReading(const QString& text) const
{
    QList<int> rows;
    const QStringList& texts = lines_->lines().texts;
    for (int row = 0; row < texts.size(); ++row) {
        if (texts.at(row) == text)
            rows.append(row);
    }
    return rows;
}

void FileListBox::setCurrentRow(int row)
{
    setCurrentIndex(lines_->index(row));
}

QRect FileListBox::rowRect(int row) const
{
    return visualRect(lines_->index(row));
}

int FileListBox::selectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString FileListBox::itemText(int index) const
{
    return lines_->lines().names.value(index);
}
