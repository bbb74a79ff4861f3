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
#include <chrono>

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
    if (request.cancel.cancelled())
        return cancelledLoad(request.path);
    const FileIdentity before = identityOf(*opened.file);
    if (std::optional<PictureLoad> shown = reusable(request, before))
        return std::move(*shown);
    if (request.cancel.cancelled())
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

namespace {

// Larger than the screen in either direction: a reduction for the first look is worth making.
bool largerThan(const QSize& picture, const QSize& screen)
{
    return !screen.isEmpty() && (picture.width() > screen.width() || picture.height() > screen.height());
}

// The first look through first (finished, with or without a result), then the whole picture.
// How long the whole picture's decode waits at most for the first look to be painted.
constexpr int paintWaitMs = 250;

PictureLoad decodeStaged(PictureFile& file, const FirstLook& look, QPromise<PictureLoad>& first,
    StagedLoad::Painted& painted, const workers::CancelToken& cancel)
{
    // Only rows stored in place can be read by bands for a reduction, or alone for a corner: a run-length
    // stream is followed on one thread, where the whole picture's bands on every core come sooner.
    const bool wanted = look.kind != FirstLook::Kind::None && file.rowsInPlace();
    if (file.ok() && wanted && largerThan(file.size(), look.screen) && !cancel.cancelled()) {
        PictureLoad seen = look.kind == FirstLook::Kind::Reduced ? file.decodeReduced(look.screen, cancel)
                                                                 : file.decodeCorner(look.screen, cancel);
        if (seen.ok() && !seen.cancelled) {
            first.addResult(std::move(seen));
            first.finish();
            painted.wait(paintWaitMs, [&] { return cancel.cancelled(); });
        }
    }
    first.finish();
    return file.decode(cancel);
}

using StagedWork
    = std::function<PictureLoad(QPromise<PictureLoad>&, StagedLoad::Painted&, const workers::CancelToken&)>;

StagedLoad startStaged(const FirstLook& look, const StagedWork& load)
{
    auto first = std::make_shared<QPromise<PictureLoad>>();
    first->start();
    StagedLoad staged;
    staged.asked = look;
    staged.firstLook = first->future();
    staged.painted = std::make_shared<StagedLoad::Painted>();
    staged.whole = workers::run<PictureLoad>(workers::StoragePool::loads(), workers::CancelToken::none(),
        [first, painted = staged.painted, load](
            QPromise<PictureLoad>& promise, const workers::CancelToken& cancel) {
            PictureLoad whole = load(*first, *painted, cancel);
            first->finish();
            promise.addResult(std::move(whole));
        });
    return staged;
}

} // namespace

StagedLoad loadPictureInStages(const QString& path, const FirstLook& look)
{
    return startStaged(look,
        [path, look](
            QPromise<PictureLoad>& first, StagedLoad::Painted& painted, const workers::CancelToken& cancel) {
            PictureFile file(path, cancel);
            if (!file.ok()) {
                first.finish();
                // Refused as loadPicture refuses it, with what it tells of a file that is not there.
                PictureRequest request(path);
                request.cancel = cancel;
                return loadPicture(request);
            }
            return decodeStaged(file, look, first, painted, cancel);
        });
}

StagedLoad decodeInStages(PictureFile file, const FirstLook& look)
{
    auto shared = std::make_shared<PictureFile>(std::move(file));
    return startStaged(look,
        [shared, look](
            QPromise<PictureLoad>& first, StagedLoad::Painted& painted, const workers::CancelToken& cancel) {
            return decodeStaged(*shared, look, first, painted, cancel);
        });
}

void StagedLoad::Painted::open()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
    }
    changed_.notify_all();
}

bool StagedLoad::Painted::wait(int ms, const std::function<bool()>& stopped)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(mutex_);
    // In slices, so that a load no longer wanted does not wait out the moment.
    while (!open_ && !stopped() && std::chrono::steady_clock::now() < end)
        changed_.wait_for(lock, std::chrono::milliseconds(10));
    return open_;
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
    const bmp::Probed probed = bmp::probe(*file_);
    error_ = probed.error;
    size_ = probed.size;
    rowsInPlace_ = probed.rowsInPlace;
}

PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;
PictureFile::~PictureFile() = default;

std::optional<PictureLoad> PictureFile::unusable() const
{
    if (!ok())
        return PictureLoad { {}, error_, path_, identity_ };
    if (!file_)
        return PictureLoad { {}, QStringLiteral("decoded already"), path_, identity_ };
    return std::nullopt;
}

PictureLoad PictureFile::decodeReduced(const QSize& bound, const workers::CancelToken& cancel)
{
    if (std::optional<PictureLoad> refused = unusable())
        return std::move(*refused);
    bmp::Options options;
    options.bound = bound;
    options.readInBands = true;
    options.cancel = cancel;
    return decodeOpen(*file_, path_, identity_, options);
}

PictureLoad PictureFile::decodeCorner(const QSize& size, const workers::CancelToken& cancel)
{
    if (std::optional<PictureLoad> refused = unusable())
        return std::move(*refused);
    bmp::Options options;
    options.corner = size;
    options.cancel = cancel;
    return decodeOpen(*file_, path_, identity_, options);
}

PictureLoad PictureFile::decode(const workers::CancelToken& cancel)
{
    if (std::optional<PictureLoad> refused = unusable())
        return std::move(*refused);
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
