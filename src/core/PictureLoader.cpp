#include "core/PictureLoader.h"

#include "base/StoragePool.h"
#include "decoder/BmpDecoder.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QPromise>
#include <QThread>
#include <algorithm>

namespace pictures {
namespace {

// A load that was stopped: it reports nothing, so what it holds does not matter.
PictureLoad cancelledLoad(const QString& path)
{
    PictureLoad load { {}, QStringLiteral("cancelled"), path, {} };
    load.cancelled = true;
    return load;
}

// The picture of an open file, with the file's identity before the decode when the decode left it
// as it was.
PictureLoad decodeOpen(
    QFile& file, const QString& path, const FileIdentity& before, const bmp::Options& options)
{
    bmp::Decoded decoded = bmp::decode(file, options);
    if (decoded.cancelled)
        return cancelledLoad(path);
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
    if (!opened.file) {
        PictureLoad failed { {}, opened.error, request.path, {} };
        // A FIFO or a device is there to be listed and chosen, only refused; a folder is not.
        failed.unreadable
            = opened.error != platform::notRegularFileError() || !platform::isListedFile(request.path);
        failed.cannotRead = opened.cannotRead;
        return failed;
    }
    const auto unwanted = [&] { return request.cancel.cancelled(); };
    if (unwanted())
        return cancelledLoad(request.path);
    const FileIdentity before = identityOf(*opened.file);
    if (std::optional<PictureLoad> shown = reusable(request, before))
        return std::move(*shown);
    if (unwanted())
        return cancelledLoad(request.path);
    bmp::Options options;
    options.bound = request.bound;
    options.cancel = request.cancel;
    return decodeOpen(*opened.file, request.path, before, options);
}

QFuture<PictureLoad> loadPictureInBackground(const PictureRequest& request)
{
    return workers::run<PictureLoad>(workers::StoragePool::loads(), request.cancel,
        [request](QPromise<PictureLoad>& promise, const workers::CancelToken& cancel) {
            PictureRequest stoppable = request;
            stoppable.cancel = cancel;
            PictureLoad load = loadPicture(stoppable);
            promise.addResult(std::move(load));
        });
}

QFuture<PictureFile> openPictureInBackground(const QString& path)
{
    return workers::run<PictureFile>(workers::StoragePool::loads(), workers::CancelToken::none(),
        [path](QPromise<PictureFile>& promise, const workers::CancelToken& cancel) {
            PictureFile file(path, cancel);
            promise.addResult(std::move(file));
        });
}

QFuture<PictureLoad> decodeInBackground(PictureFile file)
{
    auto shared = std::make_shared<PictureFile>(std::move(file));
    return workers::run<PictureLoad>(workers::StoragePool::loads(), workers::CancelToken::none(),
        [shared](QPromise<PictureLoad>& promise, const workers::CancelToken& cancel) {
            PictureLoad load = shared->decode(cancel);
            promise.addResult(std::move(load));
        });
}

QStringList folderFileNames(const QString& folder)
{
    if (!platform::isUsableFolder(folder))
        return {};
    return platform::fileNames(folder);
}

QFuture<QStringList> folderFileNamesInBackground(const QString& folder)
{
    return workers::run<QStringList>(workers::StoragePool::loads(), workers::CancelToken::none(),
        [folder](QPromise<QStringList>& promise, const workers::CancelToken&) {
            promise.addResult(folderFileNames(folder));
        });
}

void stopBackgroundLoads()
{
    workers::programEnd().cancel();
}

bool backgroundWorkEnded(int ms)
{
    QDeadlineTimer deadline(ms);
    const auto left = [&] { return std::chrono::milliseconds(deadline.remainingTime()); };
    using workers::StoragePool;
    return StoragePool::loads().waitForDone(left()) && StoragePool::decodes().waitForDone(left())
        && StoragePool::looks().waitForDone(left()) && StoragePool::helpers().waitForDone(left());
}

QImage reduced(const QImage& picture, const QSize& bound)
{
    return bmp::reduce(picture, bound).image;
}

PictureFile::PictureFile(const QString& path, const workers::CancelToken& cancel)
    : path_(path)
{
    platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file) {
        error_ = opened.error;
        cannotRead_ = opened.cannotRead;
        return;
    }
    if (cancel.cancelled()) {
        error_ = cancelledLoad(path).error;
        return;
    }
    file_ = std::move(opened.file);
    // Made on one worker, decoded on another, perhaps let go on the GUI thread: no thread of its own.
    file_->moveToThread(nullptr);
    identity_ = identityOf(*file_);
    if (cancel.cancelled()) {
        file_.reset();
        error_ = cancelledLoad(path).error;
        return;
    }
    error_ = bmp::probe(*file_).error;
}

PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;
PictureFile::~PictureFile() = default;

PictureLoad PictureFile::decode(const workers::CancelToken& cancel)
{
    if (!ok())
        return { {}, error_, path_, identity_ };
    if (!file_)
        return { {}, QStringLiteral("decoded already"), path_, identity_ };
    if (cancel.cancelled()) {
        file_.reset();
        return cancelledLoad(path_);
    }
    bmp::Options options;
    options.cancel = cancel;
    PictureLoad load = decodeOpen(*file_, path_, identity_, options);
    file_.reset();
    return load;
}

} // namespace pictures
