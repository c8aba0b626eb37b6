#pragma once
// TCenterPanel: a panel that lays its child controls out in a row from the left, from the
// right, or centred, whenever it is resized. Only the children's Left changes.
#include <QFrame>

class TCenterPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int BufferSpace READ BufferSpace WRITE SetBufferSpace)
    Q_PROPERTY(Qt::Alignment Alignment READ Alignment WRITE SetAlignment)
public:
    explicit TCenterPanel(QWidget *parent = nullptr);

    // The least left margin of a centred group; a negative value is stored as 0.
    int BufferSpace() const { return FBufferSpace; }
    void SetBufferSpace(int value);
    // AlignLeft and AlignRight justify; anything else centres.
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value) { FAlignment = value; }

    // Places the children as the alignment asks.
    void Resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int FBufferSpace = 0;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
};
