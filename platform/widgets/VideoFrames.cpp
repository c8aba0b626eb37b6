/*
 * Decodes the video stream of a file with libavformat and libavcodec and turns each picture into a
 * QImage through libswscale, answering which picture shows at a given time in microseconds.
 * Private holds the demuxer, decoder, scaler and one reusable frame and packet, plus a two-picture
 * window: current, the latest picture starting at or before the last time asked, and next, one
 * decoded beyond it. frameAt moves that window forward by decoding and seeks when the time lies
 * behind current or far ahead of it. open must succeed before any other call; the public class
 * drops Private when it fails, and builds without libav get stubs that report no video.
 */
#include "platform/widgets/VideoFrames.h"

#ifdef QUILVESTA_HAVE_LIBAV

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// A picture more than this ahead of the one shown is reached by seeking, not by decoding
// every frame in between.
constexpr qint64 kSeekAhead = 2'000'000;

} // namespace

struct VideoFrames::Private {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // Index of the chosen video stream in format; -1 until open finds one.
    int stream = -1;
    // Unit of the stream's timestamps, used to convert them to and from microseconds.
    AVRational timeBase {0, 1};
    // Set once the decoder reports its end after draining; only seek clears it, so later calls
    // return the last picture without reading again.
    bool ended = false;

    QImage current;        // the last picture decoded that starts at or before the time asked
    qint64 currentAt = -1; // its start, microseconds
    QImage next;           // a picture decoded ahead of the time asked
    qint64 nextAt = -1;

    // Each free function takes a null pointer, so a Private whose open failed part way is torn
    // down the same way as a complete one.
    ~Private()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Any false return leaves the contexts made so far in place; the destructor frees them when
    // the constructor drops Private.
    bool open(const QString &file)
    {
        const QByteArray name = QFile::encodeName(file);
        if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec *decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0)
            return false;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        timeBase = format->streams[stream]->time_base;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return frame && packet;
    }

    // Prefers libav's best-effort timestamp over the raw pts. A frame with neither gets one
    // microsecond past current (or 0 before any picture), so starts still rise and frameAt keeps
    // moving forward.
    qint64 startOf(const AVFrame *f) const
    {
        const int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (pts == AV_NOPTS_VALUE)
            return currentAt < 0 ? 0 : currentAt + 1;
        // For example, with a 1/90000 time base a pts of 180000 becomes 2,000,000 microseconds.
        return av_rescale_q(pts, timeBase, AVRational {1, 1'000'000});
    }

    QImage toImage(const AVFrame *f)
    {
        if (f->width <= 0 || f->height <= 0)
            return {};
        // The deprecated "J" formats are their plain layouts at full range.
        bool full = f->color_range == AVCOL_RANGE_JPEG;
        auto source = AVPixelFormat(f->format);
        switch (source) {
        case AV_PIX_FMT_YUVJ420P:
            source = AV_PIX_FMT_YUV420P;
            full = true;
            break;
        case AV_PIX_FMT_YUVJ422P:
            source = AV_PIX_FMT_YUV422P;
            full = true;
            break;
        case AV_PIX_FMT_YUVJ444P:
            source = AV_PIX_FMT_YUV444P;
            full = true;
            break;
        case AV_PIX_FMT_YUVJ440P:
            source = AV_PIX_FMT_YUV440P;
            full = true;
            break;
        case AV_PIX_FMT_YUVJ411P:
            source = AV_PIX_FMT_YUV411P;
            full = true;
            break;
        default:
            break;
        }
        // Same size in and out, so the scaler only converts pixels; the cached context is reused
        // while size and format stay the same.
        scaler = sws_getCachedContext(scaler, f->width, f->height, source, f->width, f->height, AV_PIX_FMT_RGB32,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler)
            return {};
        // The frame's own matrix and range.
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(source);
        // The matrix and range only apply to YUV sources, so RGB ones skip this. Output is
        // full-range RGB, and brightness 0 with contrast and saturation 1<<16 (1.0 in 16.16 fixed
        // point) leave the picture unchanged.
        if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
            int space = SWS_CS_DEFAULT;
            switch (f->colorspace) {
            case AVCOL_SPC_BT709:
                space = SWS_CS_ITU709;
                break;
            case AVCOL_SPC_BT2020_NCL:
            case AVCOL_SPC_BT2020_CL:
                space = SWS_CS_BT2020;
                break;
            case AVCOL_SPC_SMPTE240M:
                space = SWS_CS_SMPTE240M;
                break;
            default:
                break;
            }
            sws_setColorspaceDetails(scaler, sws_getCoefficients(space), full ? 1 : 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        }
        QImage image(f->width, f->height, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        // RGB32 is a single packed plane, so only the first plane and stride are used.
        uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
        int lines[4] = {int(image.bytesPerLine()), 0, 0, 0};
        if (sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, lines) <= 0)
            return {};
        return image;
    }

    // The next picture of the stream into next; false at the end or on an error.
    bool decodeNext()
    {
        while (!ended) {
            // EAGAIN means the decoder needs another packet; EOF means it has given all it held
            // after the drain below.
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0) {
                nextAt = startOf(frame);
                next = toImage(frame);
                av_frame_unref(frame);
                return true;
            }
            if (received == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (received != AVERROR(EAGAIN))
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // Drained: the decoder gives what it still holds, then the end.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams are dropped. The decoder takes its own reference, so the
            // packet can be unreferenced at once.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        return false;
    }

    void seek(qint64 usec)
    {
        // AVSEEK_FLAG_BACKWARD lands on a keyframe at or before the time, so decoding forward from
        // there reaches the picture asked. The decoder is flushed and both pictures are cleared
        // because the frames held belong to the old position.
        const int64_t ts = av_rescale_q(usec, AVRational {1, 1'000'000}, timeBase);
        av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        ended = false;
        current = QImage();
        currentAt = -1;
        next = QImage();
        nextAt = -1;
    }

    // The decoder only moves forward, so a time before current means seeking back. For example,
    // with current at 1,000,000 and next at 1,040,000, asking for 3,500,000 seeks, since 1,000,000
    // + 2,000,000 < 3,500,000. If next already started at 4,000,000, the window is kept.
    QImage frameAt(qint64 usec)
    {
        if (usec < 0)
            usec = 0;
        const bool behind = currentAt >= 0 && usec < currentAt;
        const bool farAhead = (currentAt >= 0 ? currentAt : 0) + kSeekAhead < usec && (nextAt < 0 || nextAt < usec);
        if (behind || farAhead)
            seek(usec);
        // Promotes next to current until next starts after the time asked. With pictures at 0,
        // 40,000 and 80,000, asking for 50,000 leaves current at 40,000 and next at 80,000. When
        // current is still empty, the first picture decoded is taken even if it starts later. At
        // the end, the last picture stays.
        for (;;) {
            if (nextAt < 0 && !decodeNext())
                break;
            if (nextAt > usec && !current.isNull())
                break;
            current = next;
            currentAt = nextAt;
            next = QImage();
            nextAt = -1;
        }
        return current;
    }
};

// On a failed open d is released, so isValid is false and frameAt returns null images.
VideoFrames::VideoFrames(const QString &file) : d(std::make_unique<Private>())
{
    if (!d->open(file))
        d.reset();
}

VideoFrames::~VideoFrames() = default;

bool VideoFrames::isValid() const
{
    return bool(d);
}

QImage VideoFrames::frameAt(qint64 usec)
{
    return d ? d->frameAt(usec) : QImage();
}

#else

// Without libav every file counts as having no video.
struct VideoFrames::Private {};

VideoFrames::VideoFrames(const QString &) {}
VideoFrames::~VideoFrames() = default;
bool VideoFrames::isValid() const
{
    return false;
}
QImage VideoFrames::frameAt(qint64)
{
    return {};
}

#endif
