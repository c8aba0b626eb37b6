/*
 * Implements MultiImage by keeping the loaded original, m_picture with turns and flips already
 * applied, and pixmaps made from m_picture for painting. Every change to m_picture goes through
 * pictureChanged, which rebuilds the natural-size pixmap and drops the scaled cache. Zoom and
 * background changes only invalidate that cache. pictureRect decides where the part left after
 * cutting the margin goes. paintEvent draws that part straight from the pixmap, or scales it once
 * and reuses the result. A left press followed by a release inside the control emits clicked.
 */
#include "platform/widgets/MultiImage.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

MultiImage::MultiImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool MultiImage::loadFile(const QString &path, QString *error)
{
    // Every failure clears the control first, so a failed load never leaves the previous picture
    // showing.
    const auto fail = [&](const QString &message) {
        clear();
        if (error)
            *error = message;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (path.trimmed().isEmpty())
        return fail(QStringLiteral("Nenhum arquivo de imagem foi informado."));
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("Arquivo de imagem não encontrado: \"%1\".").arg(shown));

    QImageReader reader(path);
    if (!reader.canRead())
        return fail(QStringLiteral("Formato de imagem desconhecido: \"%1\".").arg(shown));
    QImage read;
    if (!reader.read(&read) || read.isNull())
        return fail(QStringLiteral("Não foi possível ler a imagem \"%1\": %2.").arg(shown, reader.errorString()));

    setImage(read);
    // Assigned after setImage, because setImage clears the file name.
    m_fileName = path;
    return true;
}

void MultiImage::setImage(const QImage &image)
{
    m_original = image;
    m_picture = image;
    m_fileName.clear();
    m_margin = 0;
    m_rotation = 0;
    m_flipped = false;
    pictureChanged();
}

void MultiImage::clear()
{
    m_original = QImage();
    m_picture = QImage();
    m_fileName.clear();
    m_margin = 0;
    m_rotation = 0;
    m_flipped = false;
    pictureChanged();
}

void MultiImage::zoomIn()
{
    if (isEmpty())
        return;
    m_margin += ZoomStep;
    m_scaledValid = false;
    update();
}

void MultiImage::zoomOut()
{
    // The margin steps down only while it is 0 or more. For example, 20 goes to 10, then 0, then
    // -10, and then stops. zoomIn has no upper limit; a margin that cuts the whole picture leaves
    // only the background painted.
    if (isEmpty() || m_margin < 0)
        return;
    m_margin -= ZoomStep;
    m_scaledValid = false;
    update();
}

void MultiImage::rotate()
{
    if (isEmpty())
        return;
    // Turns accumulate on the already turned picture, and m_rotation cycles through 0, 90, 180 and
    // 270. reset goes back to m_original rather than undoing each turn.
    m_picture = m_picture.transformed(QTransform().rotate(90));
    m_rotation = (m_rotation + 90) % 360;
    pictureChanged();
}

void MultiImage::flip()
{
    if (isEmpty())
        return;
    // Mirrors vertically, so top and bottom swap.
    m_picture = m_picture.mirrored(false, true);
    m_flipped = !m_flipped;
    pictureChanged();
}

void MultiImage::reset()
{
    m_picture = m_original;
    m_margin = 0;
    m_rotation = 0;
    m_flipped = false;
    pictureChanged();
}

void MultiImage::setStretch(bool on)
{
    if (m_stretch == on)
        return;
    m_stretch = on;
    update();
}

void MultiImage::setStretchRatio(bool on)
{
    if (m_stretchRatio == on)
        return;
    m_stretchRatio = on;
    update();
}

void MultiImage::setCenter(bool on)
{
    if (m_center == on)
        return;
    m_center = on;
    update();
}

void MultiImage::setBackgroundColor(const QColor &color)
{
    m_background = color;
    // The scaled cache is invalidated because, for a negative margin, it contains the old
    // background fill.
    m_scaledValid = false;
    update();
}

void MultiImage::pictureChanged()
{
    m_pixmap = m_picture.isNull() ? QPixmap() : QPixmap::fromImage(m_picture);
    m_scaled = QPixmap();
    m_scaledValid = false;
    update();
}

QRect MultiImage::sourceRect() const
{
    const int m = m_margin;
    // For example, a 200x100 picture with margin 10 gives (10,10,180,80), and with margin -10
    // gives (-10,-10,220,120).
    return QRect(m, m, m_picture.width() - 2 * m, m_picture.height() - 2 * m);
}

QRect MultiImage::pictureRect() const
{
    if (isEmpty())
        return QRect();
    const QRect src = sourceRect();
    if (src.width() <= 0 || src.height() <= 0 || width() <= 0 || height() <= 0)
        return QRect();
    QSize size = src.size();
    // StretchRatio takes precedence over Stretch. Stretch fills the whole control and ignores
    // Center.
    if (m_stretchRatio)
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
    else if (m_stretch)
        return rect();
    if (size.isEmpty())
        return QRect();
    QPoint at(0, 0);
    if (m_center)
        at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    return QRect(at, size);
}

void MultiImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    const QRect src = sourceRect();
    // At natural size the picture's own pixmap is painted, with no copy at all.
    if (target.size() == src.size() && m_margin >= 0) {
        p.drawPixmap(target.topLeft(), m_pixmap, src);
        return;
    }
    // Scaling a large picture is slow: keep the result until the size or the margin changes.
    if (!m_scaledValid || m_scaledSize != target.size() || m_scaledMargin != m_margin) {
        QImage part;
        if (m_margin >= 0) {
            part = m_picture.copy(src);
        } else {
            // For margin -10 on a 200x100 picture, this builds a 220x120 image filled with the
            // background, with the picture drawn at (10,10).
            part = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(m_background);
            QPainter pp(&part);
            pp.drawImage(-m_margin, -m_margin, m_picture);
        }
        m_scaled = QPixmap::fromImage(part.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaledSize = target.size();
        m_scaledMargin = m_margin;
        m_scaledValid = true;
    }
    p.drawPixmap(target.topLeft(), m_scaled);
}

void MultiImage::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so the release comes here too.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MultiImage::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must be a left button release inside the control, after a left press, to count
    // as a click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}
