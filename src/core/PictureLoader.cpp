#include "core/PictureLoader.h"

#include "decoder/BmpDecoder.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace pictures {
namespace {

// The picture of an opened regular file, decoded by decode, or why there is none.
template <typename Decode> PictureLoad decodeOpened(const platform::OpenedFile& opened, Decode decode)
{
    if (!opened.file)
        return { {}, opened.error };
    bmp::Decoded decoded = decode(*opened.file);
    return { std::move(decoded.image), std::move(decoded.error) };
}

bmp::Decoded decodeWhole(QFile& file)
{
    return bmp::decode(file);
}

bmp::Decoded decodeScaled(QFile& file, const QSize& bound)
{
    bmp::Options options;
    options.bound = bound;
    return bmp::decode(file, options);
}

} // namespace

FileIdentity identityOf(const QFile& file)
{
    return { file.size(), file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
        file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch() };
}

FileIdentity fileIdentity(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Through the opened file: the adapter refuses anything that is not a regular file without
    // waiting on it, and the figures come from the file itself, not a name that may have moved.
    const platform::OpenedFile opened = platform::openRegularFile(path);
    return opened.file ? identityOf(*opened.file) : FileIdentity {};
}

PictureLoad loadPicture(const QString& path)
{
    if (path.isEmpty())
        return {};
    return decodeOpened(platform::openRegularFile(path), decodeWhole);
}

PictureLoad loadPictureScaled(const QString& path, const QSize& bound)
{
    if (path.isEmpty())
        return {};
    return decodeOpened(
        platform::openRegularFile(path), [&bound](QFile& file) { return decodeScaled(file, bound); });
}

IdentifiedLoad loadPictureScaledIdentified(const QString& path, const QSize& bound)
{
    if (path.isEmpty())
        return {};
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file)
        return { { {}, opened.error }, {} };
    const FileIdentity before = identityOf(*opened.file);
    PictureLoad load = decodeOpened(opened, [&bound](QFile& file) { return decodeScaled(file, bound); });
    const FileIdentity after = identityOf(*opened.file);
    return { std::move(load), before == after ? before : FileIdentity {} };
}

QImage reduced(const QImage& picture, const QSize& bound)
{
    return bmp::reduce(picture, bound).image;
}

PictureFile::PictureFile(const QString& path)
    : path_(path)
{
    platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file) {
        error_ = opened.error;
        return;
    }
    file_ = std::move(opened.file);
    stamp_ = identityOf(*file_);
    error_ = bmp::probe(*file_).error;
}

PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;
PictureFile::~PictureFile() = default;

FilePicture PictureFile::decode()
{
    if (!ok())
        return { path_, stamp_, {}, error_ };
    if (!file_)
        return { path_, stamp_, {}, QStringLiteral("decoded already") };
    bmp::Decoded decoded = bmp::decode(*file_);
    file_.reset();
    return { path_, stamp_, std::move(decoded.image), std::move(decoded.error) };
}

FilePicture loadFilePicture(const QString& path)
{
    return PictureFile(path).decode();
}

QFuture<FilePicture> loadFilePictureInBackground(const QString& path)
{
    return QtConcurrent::run(loadFilePicture, path);
}

PictureLoad loadPicture(const QString& path, const FilePicture& shown)
{
    if (path.isEmpty())
        return {};
    // One opening serves both the check that the file is unchanged and, if it is not, the decode.
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (opened.file && path == shown.path && shown.ok() && !shown.picture.isNull()
        && identityOf(*opened.file) == shown.stamp)
        return { shown.picture, {} };
    return decodeOpened(opened, decodeWhole);
}

} // namespace pictures
