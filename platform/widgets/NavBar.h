#pragma once
// A navigation bar: groups of items with large or small images, separators, and
// numbered views that change its look. Items may be bound to actions.
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QToolButton>

class QVBoxLayout;
class QAction;

class NavBarItem : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
public:
    explicit NavBarItem(QWidget *parent = nullptr);
    int largeIndex = -1;
    int smallIndex = -1;
    // Follows the action's visibility, enabled state and trigger; keeps its own caption.
    void bindAction(QAction *action);
    void setItemVisible(bool visible);
    bool isItemVisible() const { return m_visible; }
    // The caption as painted at a given width: under the icon, a caption too wide for the bar
    // breaks at the blank nearest its middle rather than losing letters.
    QString shownText(int width) const;
    QSize sizeHint() const override;
Q_SIGNALS:
    void visibilityChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_broken = false; // the caption is shown on two lines
    bool m_visible = true;
    QAction *m_action = nullptr;
};

class NavBarGroup : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    explicit NavBarGroup(QWidget *parent = nullptr);
    QString caption() const;
    void setCaption(const QString &c);
    void addLink(QWidget *itemOrSeparator);
    QToolButton *header() const { return m_header; }
    void setGroupVisible(bool visible);
    bool isGroupVisible() const { return m_visible; }

private:
    QToolButton *m_header;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    bool m_visible = true;
};

class NavBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int Width READ navWidth WRITE setNavWidth)
    Q_PROPERTY(int View READ view WRITE setView)
public:
    explicit NavBar(QWidget *parent = nullptr);

    NavBarGroup *addGroup(const QString &name, const QString &caption);
    NavBarItem *addItem(NavBarGroup *group, const QString &name, const QString &caption, int largeIndex,
                        int smallIndex = -1);
    QFrame *addSeparator(NavBarGroup *group, const QString &name);

    void setLargeImages(const QList<QIcon> &icons);
    void setSmallImages(const QList<QIcon> &icons);
    const QList<QIcon> &largeImages() const { return m_large; }

    int navWidth() const { return width(); }
    void setNavWidth(int w);
    // View numbers: 9 ultra flat, 10 explorer, 12 and 16 Office 11 explorer, 13 Office 11
    // navigator pane, 17 Office 12 pane. Large images in the explorer views, small in the panes.
    int view() const { return m_view; }
    void setView(int v);
    bool usesLargeImages() const;

private:
    void refreshItems();

    QVBoxLayout *m_layout;
    QList<NavBarGroup *> m_groups;
    QList<NavBarItem *> m_items;
    QList<QIcon> m_large, m_small;
    int m_view = 9;
};
