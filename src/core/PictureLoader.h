#pragma once

#include "base/CancelToken.h"
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QFile;

// The picture loader: a path gives a picture, an empty path gives an empty picture, and a missing
// or undecodable file fails with a short reason.
namespace pictures {

// What tells one version of a file from another without reading it: while it stays as it was, the
// file is taken to hold the bytes read from it then. The change time is in it because a program can
// set the modification time back, but not that.
struct FileIdentity
{
    qint64 size = -1; // -1: the file could not be opened, so nothing is known of it
    qint64 modified = 0; // milliseconds since the epoch
    qint64 changed = 0;

    bool known() const { return size >= 0; }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.size == b.size && a.modified == b.modified && a.changed == b.changed;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
};

// The identity of an open file, and of the regular file at path as it is now (unknown for anything
// that is not one).
FileIdentity identityOf(const QFile& file);
FileIdentity fileIdentity(const QString& path);

// A picture and the file it was read from.
struct PictureLoad
{
    QImage picture; // null for an empty path or a failure
    QString error; // empty on success
    QString path;
    // The file's when it was opened; unknown when it was rewritten while it was read, as nothing would
    // tell then which version the picture came from.
    FileIdentity identity;
    // Nothing the chooser could have opened is there: no such file, a folder, or a file the program
    // may not read. A file that is there but refused (a FIFO, a damaged picture) leaves it false.
    bool unreadable = false;
    // Of those, a file that is there but could not be opened (another program holds it, or reading
    // it is not allowed).
    bool cannotRead = false;
    // Stopped because it was no longer wanted: neither a picture nor a failure of the file.
    bool cancelled = false;
    bool ok() const { return error.isEmpty(); }
};

struct PictureRequest
{
    // Not explicit: { path } and { path, bound } read as what they ask for.
    PictureRequest(QString file = {}, std::optional<QSize> within = {}, PictureLoad before = {})
        : path(std::move(file))
        , bound(within)
        , shown(std::move(before))
    {
    }

    QString path;
    // Set: the picture reduced to fit within bound (never enlarged), as a stretched thumbnail shows it.
    std::optional<QSize> bound;
    // A picture decoded before: when it is path's and its file is unchanged since, its own pixels are
    // given, shared rather than decoded again.
    PictureLoad shown;
    // Asked between the steps of the load and between rows: once cancelled, the load stops.
    workers::CancelToken cancel = workers::CancelToken::none();
};

PictureLoad loadPicture(const PictureRequest& request);

// picture reduced to bound as a load with that bound reduces its file, pixel for pixel: one decode
// serves a full-size and a fitted view. Null when memory runs out.
QImage reduced(const QImage& picture, const QSize& bound);

// A picture file opened and its header checked, decoded later from the same open file: the file
// checked is the file decoded, even if its name is given to another file in between.
class PictureFile
{
public:
    // cancel is asked between the steps; once cancelled the file is let go, as failed.
    explicit PictureFile(
        const QString& path, const workers::CancelToken& cancel = workers::CancelToken::none());
    PictureFile(PictureFile&&) noexcept;
    PictureFile& operator=(PictureFile&&) noexcept;
    ~PictureFile();

    // Whether the header was accepted; a file refused here would fail to decode.
    bool ok() const { return error_.isEmpty(); }
    // The picture's size as the header gives it.
    QSize size() const { return size_; }
    const QString& error() const { return error_; }
    // The file is there but could not be opened (see PictureLoad::cannotRead).
    bool cannotRead() const { return cannotRead_; }
    const FileIdentity& identity() const { return identity_; }

    // The whole picture. Fails only if the file changed since it was checked, memory runs out, or an
    // embedded PNG or JPEG stream is unreadable, or it was cancelled; cancel stops it between rows.
    PictureLoad decode(const workers::CancelToken& cancel = workers::CancelToken::none());
    // The picture reduced to bound as loadPicture reduces it, read on several cores and straight from
    // the file, none of it decoded whole; the file stays open for decode(). Fails as decode() does.
    PictureLoad decodeReduced(
        const QSize& bound, const workers::CancelToken& cancel = workers::CancelToken::none());
    // The top-left corner of that size, when rowsInPlace(); the file stays open for decode().
    PictureLoad decodeCorner(
        const QSize& size, const workers::CancelToken& cancel = workers::CancelToken::none());
    // The file holds its rows uncompressed, each in its place.
    bool rowsInPlace() const { return rowsInPlace_; }

private:
    // What a decode gives when the file was refused or decoded already; nothing when it can be read.
    std::optional<PictureLoad> unusable() const;

    QString path_;
    std::unique_ptr<QFile> file_;
    FileIdentity identity_;
    QString error_;
    QSize size_;
    bool rowsInPlace_ = false;
    bool cannotRead_ = false;
};

// The loads of the windows run on a storage pool of their own (workers::StoragePool::loads()), never
// the GUI thread: storage can take seconds to answer, or never answer (a dead network share). cancel()
// on a future, the request's token, or the end of the program (stopBackgroundLoads) makes its load
// stop at its next step and report nothing; a read the system is inside still runs to its end.
QFuture<PictureLoad> loadPictureInBackground(const PictureRequest& request);
// A PictureFile of path (opened, its header checked) made there.
QFuture<PictureFile> openPictureInBackground(const QString& path);
// file's decode there.
QFuture<PictureLoad> decodeInBackground(PictureFile file);

// What a window shows of a picture before the whole of it is in: stretched, the picture reduced to the
// screen straight from the file (a fraction of the work, none of it the whole picture); at its own
// size, the top-left corner of a screen's size. Only for files that hold their rows uncompressed, each
// in its place.
struct FirstLook
{
    enum class Kind { None, Reduced, Corner };
    Kind kind = Kind::None;
    QSize screen;
};

// A picture wanted on screen at once, in two steps: first look, then the whole picture. firstLook has
// no result when the picture is no larger than the screen, when no first look can be made of it, or
// when the file failed or the load was cancelled before; whole has the load's result as
// loadPictureInBackground gives it. Cancelling whole stops both.
struct StagedLoad
{
    QFuture<PictureLoad> firstLook;
    QFuture<PictureLoad> whole;
    FirstLook asked;
    // Once there is a first look, the whole picture's decode waits until the window has painted it
    // (or a moment at most): a decode on every core would hold up the painting of what is awaited.
    class Painted
    {
    public:
        void open();
        // Whether it was opened within ms; stopped() is asked as it waits.
        bool wait(int ms, const std::function<bool()>& stopped);

    private:
        std::mutex mutex_;
        std::condition_variable changed_;
        bool open_ = false;
    };
    std::shared_ptr<Painted> painted;
};
StagedLoad loadPictureInStages(const QString& path, const FirstLook& look);
// file's decode there, in the same two steps.
StagedLoad decodeInStages(PictureFile file, const FirstLook& look);

// The names of the files in folder as they are now, none when it is not a folder that can be read
// (a relative path, as the folder rule's "ERROR", would name one under wherever the program runs); and
// the same read there.
QStringList folderFileNames(const QString& folder);
QFuture<QStringList> folderFileNamesInBackground(const QString& folder);

// For the end of the program: the background loads above stop at their next step or row, whatever
// their futures (there is no going back).
void stopBackgroundLoads();

// Waits until the picture loads, the thumbnails and the decoder's helpers have finished, for at most
// ms milliseconds: false when some thread is still inside a read that does not return. The program
// then ends without waiting for it (nothing of the user's is unsaved: settings are written when
// changed).
bool backgroundWorkEnded(int ms);

} // namespace pictures
