#pragma once
// The pictures of a video file, decoded and turned into RGB by FFmpeg itself. Qt 6.4's FFmpeg
// backend hands frames of several common pixel formats (4:4:4 and 4:2:2 JPEG video, packed
// RGB) to QVideoFrame under a wrong format, so QVideoFrame::toImage() shows wrong colours;
// the player keeps Qt's timing and takes the pictures from here.
#include <QImage>
#include <QString>

#include <memory>

class VideoFrames {
public:
    explicit VideoFrames(const QString &file);
    ~VideoFrames();
    VideoFrames(const VideoFrames &) = delete;
    VideoFrames &operator=(const VideoFrames &) = delete;

    // False when the file has no video FFmpeg can decode (or the build has no FFmpeg).
    bool isValid() const;
    // The picture showing at the time (microseconds from the start): the last frame that
    // starts at or before it. Null when none can be decoded.
    QImage frameAt(qint64 usec);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
