#pragma once

#include "core/FolderReader.h"
#include "platform/Drives.h"

#include <QComboBox>
#include <QListView>
#include <QListWidget>

// The chooser's three lists. They show what they are given and read nothing themselves: the chooser
// reads folders away from the GUI thread. Each reports Change (or Click) whether the user or the
// program moved it.

// The drive list: the drives, one of which is current.
class DriveList : public QComboBox
{
    Q_OBJECT
public:
    explicit DriveList(QWidget* parent = nullptr);

    void setDrives(const QList<platform::Drive>& drives);
    const QList<platform::Drive>& drives() const { return drives_; }

    // The current drive's root.
    QString drive() const;
    // Makes current the drive with which text begins; nothing changes when no drive holds it.
    void setDrive(const QString& text);

signals:
    void changed();

private:
    QList<platform::Drive> drives_;
};

// The folder list: the current folder's path from its drive's root down, then its sub-folders.
// Opening an entry (double click, or Space on the highlighted one) asks to make it current.
class FolderList : public QListWidget
{
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);

    // Drives used to find where a folder's path starts.
    void setDrives(const QList<platform::Drive>& drives) { drives_ = drives; }

    QString path() const { return path_; }
    // Shows folder, read with these sub-folders (in order), and reports Change when it differs.
    void showFolder(const QString& folder, const QStringList& subFolders);
    // Asks for folder as opening its entry does.
    void open(const QString& folder) { emit openRequested(folder); }

signals:
    void changed();
    void openRequested(const QString& folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<platform::Drive> drives_;
    QString path_;
};

// The file list: the names in its folder that match its pattern, in the order it is given them. A view
// of its lines, all of one height, so that a folder of a million files is shown at once rather than
// made into a million items.
class FileListBox : public QListView
{
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);
    ~FileListBox() override;

    QString path() const { return path_; }
    // Shows the names of folder, read in order, that match the pattern; lines, when made for the
    // pattern (on the reading's thread), are what they give.
    void setFolder(const QString& folder, const QStringList& names, const chooser::FileLines& lines = {});
    QString pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    // The lines shown, and the text of one.
    int count() const;
    QString text(int row) const;
    // The rows whose line reads text.
    QList<int> rowsReading(const QString& text) const;
    // Makes row the current and selected line, as a click on it does.
    void setCurrentRow(int row);
    QRect rowRect(int row) const;

    // 0-based index of the selected item, -1 when none.
    int selectedIndex() const;
    QString itemText(int index) const;

signals:
    // The user selected an item.
    void fileSelected();

private:
    class Lines;
    void showLines(chooser::FileLines lines);

    QString path_;
    QStringList names_; // every name of the folder
    QString pattern_ = QStringLiteral("*.*");
    Lines* lines_ = nullptr;
    bool filling_ = false;
};
