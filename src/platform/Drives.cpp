/*
 * Chooses which mounted file systems the file chooser offers and settles which folder it shows.
 * Mounts are filtered into a drive list that begins with the root; a folder is then matched to the
 * drive with the longest root above it. Both steps share one whole-name prefix test on native
 * paths. Folder clean-up and the climb to a usable parent work with forward slashes inside and
 * convert back to native form on return.
 */
#include "platform/Drives.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace platform {
namespace {

QString qtForm(const QString& native)
{
    return QDir::fromNativeSeparators(native);
}

// Whether folder is root or lies below it, comparing whole folder names.
bool liesOn(const QString& folder, const QString& root)
{
    // A bare prefix is not enough: "/database" starts with "/data", but the character at index 5
    // is "b", not a separator, so it is rejected below. Equal lengths return before that index is
    // read, and a root such as "/" already ends in its separator.
    if (!folder.startsWith(root, fileNameCase()))
        return false;
    if (folder.size() == root.size() || root.endsWith(nativeSeparator()))
        return true;
    return folder.at(root.size()) == nativeSeparator();
}

bool isPseudoFileSystem(const QString& type)
{
    static const QStringList pseudo = { QStringLiteral("proc"), QStringLiteral("sysfs"),
        QStringLiteral("tmpfs"), QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
        QStringLiteral("ramfs"), QStringLiteral("cgroup"), QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"), QStringLiteral("tracefs"),
        QStringLiteral("configfs"), QStringLiteral("fusectl"), QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"), QStringLiteral("pstore"), QStringLiteral("bpf"),
        QStringLiteral("autofs"), QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),
        QStringLiteral("squashfs"), QStringLiteral("nsfs") };
    return pseudo.contains(type);
}

// The slash added to each place means only mounts below it count: "/mnt/disk" does, "/mnt" itself
// and "/mnt2" do not.
bool isRemovableMediaPlace(const QString& root)
{
    for (const char* place : { "/media", "/run/media", "/mnt" }) {
        const QString base = QString::fromLatin1(place);
        if (root.startsWith(base + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

QList<Drive> browsedDrives(const QList<Mount>& mounts, const QString& home)
{
    // The mount holding home: the longest mount point it lies on.
    QString homeRoot;
    // An empty home matches nothing, so homeRoot stays empty and only removable places pass the
    // filter below.
    for (const Mount& mount : mounts) {
        if (!home.isEmpty() && liesOn(home, mount.root) && mount.root.size() > homeRoot.size())
            homeRoot = mount.root;
    }

    QList<Drive> drives;
    const QString root = QString(nativeSeparator());
    drives.append({ root, root });
    for (const Mount& mount : mounts) {
        // The root is already in the list whatever its type. The type test precedes the home test,
        // so a home on tmpfs gets no entry of its own.
        if (mount.root == root || isPseudoFileSystem(mount.fileSystemType))
            continue;
        if (mount.root != homeRoot && !isRemovableMediaPlace(mount.root))
            continue;
        // A mount point reported twice keeps its first entry, and with it the first volume name.
        if (std::any_of(drives.cbegin(), drives.cend(), [&](const Drive& d) { return d.root == mount.root; }))
            continue;
        // Both values go into one arg() call, so a "%2" inside a mount path is not taken for a
        // placeholder.
        const QString label
            = mount.name.isEmpty() ? mount.root : QStringLiteral("%1 [%2]").arg(mount.root, mount.name);
        drives.append({ mount.root, label });
    }
    // Sorting starts at the second entry to keep the root first; the list holds at least that one,
    // so begin() + 1 is valid.
    std::sort(
        drives.begin() + 1, drives.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return drives;
}

// With drives "/" and "/home", "/home/work" matches both and the longer "/home" wins, whatever the
// order of the list.
QString driveOf(const QString& folder, const QList<Drive>& drives)
{
    QString best;
    for (const Drive& drive : drives) {
        if (liesOn(folder, drive.root) && drive.root.size() > best.size())
            best = drive.root;
    }
    return best;
}

QString nearestUsableFolder(const QString& wanted, const QString& fallback)
{
    QString candidate = qtForm(wanted);
    if (QFileInfo(candidate).isAbsolute()) {
        // Cleaned before climbing, so that ".." parts are resolved and each step up removes one
        // real folder name.
        candidate = QDir::cleanPath(candidate);
        for (;;) {
            if (isUsableFolder(candidate))
                return cleanFolder(toNativePath(candidate));
            // The top folder is its own parent, which ends the climb. For "/a/b/c" with "b" gone,
            // the candidates are "/a/b/c", "/a/b" and then "/a".
            const QString parent = QFileInfo(candidate).path();
            if (parent == candidate)
                break;
            candidate = parent;
        }
    }
    return fallback;
}

QString startFolder()
{
    return cleanFolder(currentFolder());
}

QString cleanFolder(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    return toNativePath(QDir::cleanPath(qtForm(folder)));
}

} // namespace platform
