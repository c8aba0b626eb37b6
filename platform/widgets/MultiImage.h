#pragma once
// MultiImage: shows one picture with a zoom margin, quarter turns, flipping and three
// stretch modes (natural size, stretched to the control, stretched keeping proportions).
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

class MultiImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool StretchRatio READ stretchRatio WRITE setStretchRatio)
    Q_PROPERTY(bool Center READ center WRITE setCenter)
    Q_PROPERTY(QColor BackgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int ZoomMargin READ zoomMargin)

public:
    static constexpr int ZoomStep = 10;

    explicit MultiImage(QWidget *parent = nullptr);

    // Reads a BMP, JPEG, GIF, PNG or TIFF file (any format the image plugins read). A missing,
    // unknown or damaged file clears the control and gives false with a message in error.
    bool loadFile(const QString &path, QString *error = nullptr);
    // The file of the shown picture; empty after setImage or clear.
    QString fileName() const { return m_fileName; }
    // Shows a copy of image as a newly loaded picture (margin 0, no turn or flip).
    void setImage(const QImage &image);
    // The picture as turned and flipped, without the zoom margin.
    QImage image() const { return m_picture; }
    void clear();
    bool isEmpty() const { return m_picture.isNull(); }

    // Pixels cut from each side of the picture; negative values surround it with background.
    int zoomMargin() const { return m_margin; }
    // Adds ZoomStep to the margin.
    void zoomIn();
    // Takes ZoomStep off the margin; nothing while the margin is below 0.
    void zoomOut();
    // A quarter turn clockwise.
    void rotate();
    // Mirrors the picture top to bottom.
    void flip();
    // Undoes turns and flips and sets the margin back to 0.
    void reset();
    int rotation() const { return m_rotation; }
    bool flipped() const { return m_flipped; }

    bool stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool stretchRatio() const { return m_stretchRatio; }
    void setStretchRatio(bool on);
    // Places an unstretched or proportionally stretched picture in the middle of the control.
    bool center() const { return m_center; }
    void setCenter(bool on);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    // Where the visible part of the picture is painted in the control (empty when nothing is).
    QRect pictureRect() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect sourceRect() const;
    void pictureChanged();

    QImage m_original;
    QImage m_picture;
    QPixmap m_pixmap; // m_picture for painting at natural size
    QPixmap m_scaled; // the visible part at the last painted size
    QSize m_scaledSize;
    int m_scaledMargin = 0;
    bool m_scaledValid = false;
    QString m_fileName;
    int m_margin = 0;
    int m_rotation = 0;
    bool m_flipped = false;
    bool m_stretch = false;
    bool m_stretchRatio = false;
    bool m_center = false;
    bool m_pressed = false;
    QColor m_background = Qt::white;
};
