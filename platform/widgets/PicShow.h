#pragma once
// Shows a picture by one of 127 numbered transitions (wipes, blinds, shapes,
// blocks, fades, slides, zooms) from what the widget showed before.
#include <QImage>
#include <QWidget>

#include <vector>

class PicShow : public QWidget {
    Q_OBJECT
public:
    static constexpr int StyleCount = 127;

    explicit PicShow(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    // False, and the picture kept, when the file cannot be read as a picture.
    bool loadPicture(const QString &file);
    QImage picture() const { return m_picture; }

    // Transition 1..StyleCount; other values are clamped.
    void setStyle(int style);
    int style() const { return m_style; }
    // Percent of the transition per frame, 1..100.
    void setStep(int percent);
    int step() const { return m_step; }
    // Milliseconds between frames, 0 or more; the whole transition never takes more than a second.
    void setDelay(int ms);
    int delay() const { return m_delay; }
    // Stretched to the widget, or at its own size in the middle.
    void setStretch(bool stretch);
    bool stretch() const { return m_stretch; }

    // Runs the transition in the calling thread and returns when the picture is fully shown.
    void execute();
    bool isBusy() const { return m_busy; }

    // The frame the current style shows at progress 0..1 from what is shown now to the picture.
    QImage frameAt(qreal progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void prepare();
    QImage compose(const QImage &picture) const;
    void renderFrame(qreal progress, QImage *target) const;

    QImage m_picture;
    QImage m_shown;
    int m_style = 1;
    int m_step = 10;
    int m_delay = 10;
    bool m_stretch = false;
    bool m_busy = false;
    bool m_animating = false;

    QImage m_from;
    QImage m_to;
    QImage m_frame;
    std::vector<quint16> m_mask;
};
