// The EMF export: one enhanced metafile per page through libEMF, texts and lines kept as such.
#include <QFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <libEMF/emf.h>

#include "platform/common/Exception.h"
#include "platform/report/Device.h"
#include "platform/report/FileOutput.h"

namespace report {

using namespace fileoutput;

struct EmfDevice::Private {
    FILE *file = nullptr; // libEMF's stream, writing into out
    std::unique_ptr<QFile> out;
    QString failure; // the system's reason for the first write out refused
    HDC dc = 0;
    QString final, part;
    double scale = 1; // logical units per point

    // The page's stream: stdio calls that go to out, so a write the disk refuses keeps the
    // system's reason (a later seek of out would clear it there).
    bool openStream()
    {
        cookie_io_functions_t io {};
        io.write = [](void *cookie, const char *data, size_t size) -> ssize_t {
            auto *p = static_cast<Private *>(cookie);
            // A write the disk took only part of has no reason; the rest, tried again, has it.
            qint64 done = 0;
            while (done < qint64(size)) {
                const qint64 n = p->out->write(data + done, qint64(size) - done);
                if (n <= 0) {
                    if (p->failure.isEmpty())
                        p->failure = p->out->errorString();
                    return done > 0 ? ssize_t(done) : -1;
                }
                done += n;
            }
            return ssize_t(done);
        };
        io.seek = [](void *cookie, off64_t *at, int whence) -> int {
            QFile *f = static_cast<Private *>(cookie)->out.get();
            const qint64 from = whence == SEEK_CUR ? f->pos() : whence == SEEK_END ? f->size() : 0;
            if (!f->seek(from + *at))
                return -1;
            *at = f->pos();
            return 0;
        };
        file = fopencookie(this, "wb", io);
        return file != nullptr;
    }

    int x(double points) const { return int(std::lround(points * scale)); }
    static COLORREF rgb(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

    // Closes the page's metafile; true when everything reached the file.
    bool close()
    {
        bool ok = true;
        if (dc) {
            // libEMF writes the records here and throws when the stream fails (a full disk);
            // the context is spent either way and must not be closed a second time.
            const HDC closing = dc;
            dc = 0;
            try {
                HENHMETAFILE meta = CloseEnhMetaFileWithFILE(closing);
                ok = meta != 0;
                if (meta)
                    DeleteEnhMetaFile(meta);
            } catch (const std::exception &) {
                ok = false;
            }
        }
        if (file) {
            ok = std::ferror(file) == 0 && ok;
            ok = std::fclose(file) == 0 && ok;
            file = nullptr;
        }
        if (out) {
            out->close();
            if (out->error() != QFileDevice::NoError && failure.isEmpty())
                failure = out->errorString();
            out.reset();
        }
        return ok && failure.isEmpty();
    }

    // Why the page failed: the system's reason when the file refused a write.
    QString reason() const { return failure.isEmpty() ? QStringLiteral("EMF") : failure; }
};

EmfDevice::EmfDevice() : d(std::make_unique<Private>()) {}
EmfDevice::~EmfDevice()
{
    abortJob();
}

void EmfDevice::beginPage(int)
{
    d->final = nextPageFile(&d->part);
    d->out = std::make_unique<QFile>(d->part);
    d->failure.clear();
    // Unbuffered: the stream buffers, and each write it hands on is tried at once.
    openPart(*d->out, d->final, m_language, true);
    if (!d->openStream()) {
        d->close();
        QFile::remove(d->part);
        throw Exception(cannotWrite(m_language, d->final, systemReason(errno)));
    }
    // The frame is given in hundredths of a millimetre.
    const RECT frame = {0, 0, LONG(std::lround(m_pageSize.width() * 2540 / 72)),
                        LONG(std::lround(m_pageSize.height() * 2540 / 72))};
    d->dc = CreateEnhMetaFileWithFILEA(0, d->file, &frame, "Quilvesta\0Report\0");
    if (!d->dc) {
        d->close();
        const QString why = d->reason();
        QFile::remove(d->part);
        throw Exception(cannotWrite(m_language, d->final, why));
    }
    // Draw in the reference device's pixels, as a reader maps them to the frame.
    const double pixelsPerMM = double(GetDeviceCaps(d->dc, HORZRES)) / (std::max)(1, GetDeviceCaps(d->dc, HORZSIZE));
    d->scale = pixelsPerMM * 25.4 / 72;
    SetMapMode(d->dc, MM_TEXT);
    SetBkMode(d->dc, TRANSPARENT);
}

void EmfDevice::drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color)
{
    if (!d->dc || text.isEmpty())
        return;
    const std::u16string face = font.family().toStdU16String();
    HFONT f = CreateFontW(-d->x(font.pointSizeF()), 0, 0, 0, font.bold() ? FW_BOLD : FW_NORMAL, font.italic(),
                          font.underline(), font.strikeOut(), DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH, reinterpret_cast<LPCWSTR>(face.c_str()));
    HGDIOBJ old = SelectObject(d->dc, f);
    SetTextColor(d->dc, Private::rgb(color));
    UINT align = TA_TOP;
    int at = d->x(rect.left());
    if (flags & Qt::AlignRight) {
        align |= TA_RIGHT;
        at = d->x(rect.right());
    } else if (flags & Qt::AlignHCenter) {
        align |= TA_CENTER;
        at = d->x(rect.center().x());
    }
    SetTextAlign(d->dc, align);
    const std::u16string s = text.toStdU16String();
    TextOutW(d->dc, at, d->x(rect.top()), reinterpret_cast<LPCWSTR>(s.c_str()), INT(s.size()));
    SelectObject(d->dc, old);
    DeleteObject(f);
}

void EmfDevice::drawLine(const QPointF &from, const QPointF &to, const QPen &pen)
{
    if (!d->dc)
        return;
    HPEN p = CreatePen(PS_SOLID, (std::max)(1, d->x(pen.widthF())), Private::rgb(pen.color()));
    HGDIOBJ old = SelectObject(d->dc, p);
    MoveToEx(d->dc, d->x(from.x()), d->x(from.y()), nullptr);
    LineTo(d->dc, d->x(to.x()), d->x(to.y()));
    SelectObject(d->dc, old);
    DeleteObject(p);
}

void EmfDevice::drawShape(ShapeKind shape, const QRectF &rect, const QPen &pen, const QColor &fill)
{
    if (!d->dc)
        return;
    HPEN p = CreatePen(PS_SOLID, (std::max)(1, d->x(pen.widthF())), Private::rgb(pen.color()));
    HBRUSH b = fill.isValid() ? CreateSolidBrush(Private::rgb(fill)) : HBRUSH(0);
    HGDIOBJ oldPen = SelectObject(d->dc, p);
    HGDIOBJ oldBrush = SelectObject(d->dc, b ? HGDIOBJ(b) : GetStockObject(NULL_BRUSH));
    const int l = d->x(rect.left()), t = d->x(rect.top()), r = d->x(rect.right()), btm = d->x(rect.bottom());
    switch (shape) {
    // libEMF has no rounded rectangle; a plain one keeps the box.
    case ShapeKind::Rectangle:
    case ShapeKind::RoundRect:
        Rectangle(d->dc, l, t, r, btm);
        break;
    case ShapeKind::Ellipse:
        Ellipse(d->dc, l, t, r, btm);
        break;
    }
    SelectObject(d->dc, oldBrush);
    SelectObject(d->dc, oldPen);
    DeleteObject(p);
    if (b)
        DeleteObject(b);
}

void EmfDevice::endPage()
{
    const bool ok = d->close();
    pageWritten(d->final, ok, ok ? QString() : d->reason());
}

void EmfDevice::abortJob()
{
    if (d->dc || d->file || d->out) {
        d->close();
        QFile::remove(d->part);
    }
    PagedFileDevice::abortJob();
}

} // namespace report
