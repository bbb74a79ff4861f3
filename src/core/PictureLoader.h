#pragma once

#include <QImage>
#include <QSize>
#include <QString>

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

} // namespace pictures
