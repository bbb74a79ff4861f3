#include "core/PictureLoader.h"

#include "decoder/BmpDecoder.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

namespace pictures {
namespace {

// The picture of an open file, with the file's identity before the decode when the decode left it
// as it was.
PictureLoad decodeOpen(
    QFile& file, const QString& path, const FileIdentity& before, const bmp::Options& options)
{
    bmp::Decoded decoded = bmp::decode(file, options);
    if (decoded.cancelled)
        return { {}, std::move(decoded.error), path, {}, true };
    const FileIdentity after = identityOf(file);
    return { std::move(decoded.image), std::move(decoded.error), path,
        before == after ? before : FileIdentity {} };
}

// request.shown's picture, when it is of the open file as it is now.
std::optional<PictureLoad> reusable(const PictureRequest& request, const FileIdentity& now)
{
    const PictureLoad& shown = request.shown;
    if (request.path != shown.path || !shown.ok() || shown.picture.isNull() || now != shown.identity)
        return std::nullopt;
    if (!request.bound)
        return shown;
    bmp::Decoded fitted = bmp::reduce(shown.picture, *request.bound);
    return PictureLoad { std::move(fitted.image), std::move(fitted.error), shown.path, shown.identity };
}

} // namespace

FileIdentity identityOf(const QFile& file)
{
    return { file.size(), file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
        platform::changeTime(file) };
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

PictureLoad loadPicture(const PictureRequest& request)
{
    if (request.path.isEmpty())
        return {};
    // One opening serves the identity, the check against the picture shown and the decode.
    const platform::OpenedFile opened = platform::openRegularFile(request.path);
    if (!opened.file)
        return { {}, opened.error, request.path, {} };
    const FileIdentity before = identityOf(*opened.file);
    if (std::optional<PictureLoad> shown = reusable(request, before))
        return std::move(*shown);
    bmp::Options options;
    options.bound = request.bound;
    options.cancel = request.cancel;
    return decodeOpen(*opened.file, request.path, before, options);
}

QFuture<PictureLoad> loadPictureInBackground(const PictureRequest& request)
{
    return QtConcurrent::run(loadPicture, request);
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
    identity_ = identityOf(*file_);
    error_ = bmp::probe(*file_).error;
}

PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;
PictureFile::~PictureFile() = default;

PictureLoad PictureFile::decode()
{
    if (!ok())
        return { {}, error_, path_, identity_ };
    if (!file_)
        return { {}, QStringLiteral("decoded already"), path_, identity_ };
    PictureLoad load = decodeOpen(*file_, path_, identity_, {});
    file_.reset();
    return load;
}

} // namespace pictures
