#pragma once

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

class QFile;

// The picture loader: a path gives a picture, an empty path gives an empty picture, and a missing
// or undecodable file fails with a short reason.
namespace pictures {

struct PictureLoad
{
    QImage picture; // null for an empty path or a failure
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

PictureLoad loadPicture(const QString& path);

// Loads a picture reduced to fit within bound (never enlarged), as a stretched thumbnail shows it.
PictureLoad loadPictureScaled(const QString& path, const QSize& bound);

// picture reduced to bound as loadPictureScaled reduces its file, pixel for pixel: one decode serves
// a full-size and a fitted view. Null when memory runs out.
QImage reduced(const QImage& picture, const QSize& bound);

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

// A load and the identity of the file it was read from; unknown when the file was rewritten while
// it was read, as nothing would tell then which version the picture came from.
struct IdentifiedLoad
{
    PictureLoad load;
    FileIdentity identity;
};
// loadPictureScaled, with the identity of what it read, from one opening of the file.
IdentifiedLoad loadPictureScaledIdentified(const QString& path, const QSize& bound);

// A picture and the file it was decoded from.
struct FilePicture
{
    QString path;
    FileIdentity stamp; // the file's, when it was opened
    QImage picture; // null on failure
    QString error; // empty on success
    bool ok() const { return error.isEmpty(); }
};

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
    const FileIdentity& stamp() const { return stamp_; }

    // The whole picture. Fails only if the file changed since it was checked, memory runs out, or an
    // embedded PNG or JPEG stream is unreadable.
    FilePicture decode();

private:
    QString path_;
    std::unique_ptr<QFile> file_;
    FileIdentity stamp_;
    QString error_;
};

// Opens, checks and decodes path.
FilePicture loadFilePicture(const QString& path);
// The same on a worker thread, so that the caller can go on meanwhile.
QFuture<FilePicture> loadFilePictureInBackground(const QString& path);

// The picture at path, as loadPicture gives it; when path names the file that shown was decoded from
// and that file is unchanged since, shown's own pixels, shared rather than decoded again.
PictureLoad loadPicture(const QString& path, const FilePicture& shown);

} // namespace pictures
