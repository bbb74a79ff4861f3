#pragma once

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>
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
    // The request's cancel flag stopped the decode: neither a picture nor a failure of the file.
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
    // Set: the decode stops between rows once it holds true (it is never set back).
    const std::atomic<bool>* cancel = nullptr;
};

PictureLoad loadPicture(const PictureRequest& request);
// The same on a worker thread, so that the caller can go on meanwhile.
QFuture<PictureLoad> loadPictureInBackground(const PictureRequest& request);

// picture reduced to bound as a load with that bound reduces its file, pixel for pixel: one decode
// serves a full-size and a fitted view. Null when memory runs out.
QImage reduced(const QImage& picture, const QSize& bound);

// A picture file opened and its header checked, decoded later from the same open file: the file
// checked is the file decoded, even if its name is given to another file in between.
class PictureFile
{
public:
    explicit PictureFile(const QString& path);
    PictureFile(PictureFile&&) noexcept;
    PictureFile& operator=(PictureFile&&) noexcept;
    ~PictureFile();

    // Whether the header was accepted; a file refused here would fail to decode.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    const FileIdentity& identity() const { return identity_; }

    // The whole picture. Fails only if the file changed since it was checked, memory runs out, or an
    // embedded PNG or JPEG stream is unreadable.
    PictureLoad decode();

private:
    QString path_;
    std::unique_ptr<QFile> file_;
    FileIdentity identity_;
    QString error_;
};

} // namespace pictures
