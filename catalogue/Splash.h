#pragma once
// TSplashForm: the borderless start picture shown while the data module opens.
#include <QWidget>

class PicShow;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget *parent = nullptr);
    // A splash that exists in every case, shown only when a start picture is found in
    // the current folder ("QuilvestaSC.bmp" before "QuilvestaSC.jpg").
    static TSplashForm *ShowSplash();
    PicShow *picShow() const { return m_picShow; }
    int transitionStyle() const;

private:
    PicShow *m_picShow;
};
