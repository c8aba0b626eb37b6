/*
 * Saves and restores a widget's position, size and window state through an XmlFileStorage, and
 * FormStorage adds chosen properties. An event filter on the form drives the cycle: the first
 * non-spontaneous Show restores, a Close is delivered by hand to learn whether it was accepted,
 * and the Hide that follows an accepted close saves. A QDialog's finished signal saves when no
 * accepted close led to a Hide. attachWindow tracks the widget that carries the geometry, an
 * enclosing QMdiSubWindow or the form itself, and m_normalGeometry, which Move and Resize keep
 * current while that window is normal. Automatic steps run through guarded so that exceptions stay
 * out of event delivery.
 */
#include "platform/storage/FormPlacement.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/common/Exception.h"
#include "platform/storage/XmlFileStorage.h"

namespace {

// Any of these states means geometry() is not the window's normal rectangle.
constexpr Qt::WindowStates kNotNormal = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

// A function-local static shared by every instance; setExceptionHandler replaces it for all of
// them.
std::function<void(const std::exception &)> &exceptionHandler()
{
    static std::function<void(const std::exception &)> handler;
    return handler;
}

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// What the platform says of the window's frame; none while it does not know.
QMargins framedBy(const QWidget *w)
{
    const QWindow *handle = w->windowHandle();
    const QMargins m = handle ? handle->frameMargins() : QMargins();
    // Negative margins are read as the platform not knowing the frame yet.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return QMargins();
    return m;
}

bool mayHaveFrame(const QWidget *w)
{
    const Qt::WindowFlags flags = w->windowFlags();
    // Child widgets, frameless windows, popups, tooltips and splash screens are treated as having
    // no frame.
    return w->isWindow() && !(flags & Qt::FramelessWindowHint) && w->windowType() != Qt::Popup
           && w->windowType() != Qt::ToolTip && w->windowType() != Qt::SplashScreen;
}

} // namespace

QMargins WindowFrameMargins(const QWidget *window)
{
    if (!window || !mayHaveFrame(window))
        return QMargins();
    const QMargins own = framedBy(window);
    // Once the window is mapped, even null margins are its real answer and are returned as such.
    if (!own.isNull() || window->testAttribute(Qt::WA_Mapped))
        return own;
    // Not on screen yet: the window manager has not framed it.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        // Only another visible, mapped, framable window that is neither maximised nor full screen
        // serves as a sample.
        if (other == window || !other->isVisible() || !other->testAttribute(Qt::WA_Mapped) || !mayHaveFrame(other)
            || other->isMaximized() || other->isFullScreen())
            continue;
        const QMargins m = framedBy(other);
        if (!m.isNull())
            return m;
    }
    return QMargins();
}

FormPlacement::FormPlacement(QWidget *form, QObject *parent) : QObject(parent), m_form(form)
{
    if (!form)
        return;
    form->installEventFilter(this);
    // A dialog ended by accept() or reject() closes without a close event.
    if (auto *dialog = qobject_cast<QDialog *>(form))
        connect(dialog, &QDialog::finished, this, [this] {
            // m_closing is true when the Hide after an accepted close has just saved, so
            // finished() does not save a second time.
            if (m_active && m_shown && !m_closing)
                guarded(&FormPlacement::savePlacement);
        });
}

FormPlacement::~FormPlacement() = default;

QWidget *FormPlacement::form() const
{
    return m_form;
}

void FormPlacement::setAppStorage(XmlFileStorage *storage)
{
    m_storage = storage;
}

XmlFileStorage *FormPlacement::appStorage() const
{
    return m_storage;
}

void FormPlacement::setAppStoragePath(const QString &path)
{
    m_path = path;
}

QString FormPlacement::appStoragePath() const
{
    return m_path;
}

QString FormPlacement::keyPath(const QString &name) const
{
    QString path = m_path;
    // With a path of "%form_name%\" and objectName "Main", keyPath("Left") gives "Main\Left"; an
    // empty path gives just "Left".
    path.replace(QLatin1String("%FORM_NAME%"), m_form ? m_form->objectName() : QString(), Qt::CaseInsensitive);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path + name;
}

void FormPlacement::setActive(bool active)
{
    m_active = active;
}

bool FormPlacement::active() const
{
    return m_active;
}

void FormPlacement::setOptions(Options options)
{
    m_options = options;
}

FormPlacement::Options FormPlacement::options() const
{
    return m_options;
}

void FormPlacement::setMinTrackSize(QSize size)
{
    m_minTrack = size;
    // A default QSize is (-1,-1), which clamps to 0 here and so removes the minimum.
    if (m_form)
        m_form->setMinimumSize(qMax(size.width(), 0), qMax(size.height(), 0));
}

QSize FormPlacement::minTrackSize() const
{
    return m_minTrack;
}

void FormPlacement::setMaxTrackSize(QSize size)
{
    m_maxTrack = size;
    // A non-positive dimension lifts the maximum to QWIDGETSIZE_MAX.
    if (m_form)
        m_form->setMaximumSize(size.width() > 0 ? size.width() : QWIDGETSIZE_MAX,
                               size.height() > 0 ? size.height() : QWIDGETSIZE_MAX);
}

QSize FormPlacement::maxTrackSize() const
{
    return m_maxTrack;
}

void FormPlacement::setExceptionHandler(std::function<void(const std::exception &)> handler)
{
    exceptionHandler() = std::move(handler);
}

QWidget *FormPlacement::placedWindow() const
{
    if (!m_form)
        return nullptr;
    // An MDI child is moved and sized through its sub-window, so that is the window whose geometry
    // is kept.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(m_form->parentWidget()))
        return sub;
    return m_form;
}

void FormPlacement::attachWindow()
{
    QWidget *w = placedWindow();
    if (w == m_window)
        return;
    // Only an extra filter is removed; the form's own filter, installed in the constructor, stays.
    if (m_window && m_window != m_form)
        m_window->removeEventFilter(this);
    m_window = w;
    if (w && w != m_form)
        w->installEventFilter(this);
    // A window attached while maximised or minimised has no known normal rectangle until it is
    // moved or resized while normal.
    m_normalGeometry = w && !(w->windowState() & kNotNormal) ? w->geometry() : QRect();
}

QRect FormPlacement::boundsFor(const QWidget *window, const QRect &wanted) const
{
    // A widget inside a parent, such as an MDI sub-window, is confined to its parent's rectangle.
    if (!window->isWindow() && window->parentWidget()) {
        const QRect area = window->parentWidget()->rect();
        if (!area.isEmpty())
            return area;
    }
    // The screen under the wanted rectangle's centre is tried first, then the window's own screen,
    // then the primary one.
    const QScreen *screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The whole window, frame included, stays inside the screen.
    return screen ? screen->availableGeometry().marginsRemoved(WindowFrameMargins(window)) : QRect();
}

void FormPlacement::restorePlacement()
{
    attachWindow();
    XmlFileStorage *storage = m_storage;
    QWidget *w = m_window;
    if (storage && w) {
        // While the window is maximised or minimised, the remembered normal rectangle is the one
        // to adjust.
        const QRect current =
            (w->windowState() & kNotNormal) && m_normalGeometry.isValid() ? m_normalGeometry : w->geometry();
        QRect r = current;
        // Nothing stored leaves the window where its own code put it.
        bool stored = false;
        const auto has = [&](const char *name) { return storage->valueExists(keyPath(key(name))); };
        // Either key is enough; a missing one keeps the current value as its default.
        if ((m_options & Location) && (has(KeyLeft) || has(KeyTop))) {
            stored = true;
            r.moveTo(storage->readInteger(keyPath(key(KeyLeft)), r.x()),
                     storage->readInteger(keyPath(key(KeyTop)), r.y()));
        }
        if ((m_options & Size) && (has(KeyWidth) || has(KeyHeight))) {
            stored = true;
            const int width = storage->readInteger(keyPath(key(KeyWidth)), r.width());
            const int height = storage->readInteger(keyPath(key(KeyHeight)), r.height());
            // A zero or negative stored size is ignored and the current size stays.
            if (width > 0)
                r.setWidth(width);
            if (height > 0)
                r.setHeight(height);
        }
        r.setSize(r.size().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()));
        const QRect bounds = stored ? boundsFor(w, r) : QRect();
        if (!bounds.isEmpty()) {
            // With bounds at (0,0) of size 1920x1040, a window at x=1800 with width 400 has
            // right() 2199 and is moved to x=1520; left and top are checked last, so the top-left
            // corner stays inside.
            r.setSize(r.size().boundedTo(bounds.size()));
            if (r.right() > bounds.right())
                r.moveRight(bounds.right());
            if (r.bottom() > bounds.bottom())
                r.moveBottom(bounds.bottom());
            if (r.left() < bounds.left())
                r.moveLeft(bounds.left());
            if (r.top() < bounds.top())
                r.moveTop(bounds.top());
        }

        const Qt::WindowStates old = w->windowState();
        int cmd = 0;
        if ((m_options & State) && storage->valueExists(keyPath(key(KeyState))))
            cmd = storage->readInteger(keyPath(key(KeyState)), 0);
        // Any stored value other than 1, 2 or 3, or no value, counts as unknown, and the current
        // maximised or minimised state is kept.
        const bool known = cmd >= 1 && cmd <= 3;
        if (stored || known) {
            // A stored 2 is known but neither maximises nor minimises, so a minimised window comes
            // back normal.
            const bool maximize = known ? cmd == 3 : bool(old & Qt::WindowMaximized);
            const bool minimize = !known && (old & Qt::WindowMinimized);
            // The normal geometry can only be set on a normal window; the state follows.
            if (old & kNotNormal)
                w->setWindowState(old & ~kNotNormal);
            if (stored) {
                // Skipped when equal, so no needless move or resize events are sent.
                if (w->geometry() != r)
                    w->setGeometry(r);
                m_normalGeometry = r;
            }
            // The state is applied after the geometry, so the normal rectangle survives
            // maximising.
            if (maximize)
                w->setWindowState((w->windowState() & ~kNotNormal) | Qt::WindowMaximized);
            else if (minimize)
                w->setWindowState((w->windowState() & ~kNotNormal) | Qt::WindowMinimized);
        }
    }
    if (storage)
        restoreStoredValues(storage);
    Q_EMIT restoredPlacement();
}

void FormPlacement::savePlacement()
{
    attachWindow();
    XmlFileStorage *storage = m_storage;
    QWidget *w = m_window;
    if (storage && w) {
        const Qt::WindowStates state = w->windowState();
        // Maximised takes precedence when both state bits are set.
        const int cmd = (state & Qt::WindowMaximized) ? 3 : (state & Qt::WindowMinimized) ? 2 : 1;
        // A maximised or minimised window saves its normal rectangle, so restoring it later gives
        // a sensible normal size.
        const QRect g = (state & kNotNormal) && m_normalGeometry.isValid() ? m_normalGeometry : w->geometry();
        if (m_options & Location) {
            storage->writeInteger(keyPath(key(KeyLeft)), g.x());
            storage->writeInteger(keyPath(key(KeyTop)), g.y());
        }
        if (m_options & Size) {
            storage->writeInteger(keyPath(key(KeyWidth)), g.width());
            storage->writeInteger(keyPath(key(KeyHeight)), g.height());
        }
        if (m_options & State)
            storage->writeInteger(keyPath(key(KeyState)), cmd);
    }
    if (storage)
        saveStoredValues(storage);
    Q_EMIT savedPlacement();
}

// The base placement keeps no values of its own; FormStorage overrides both hooks.
void FormPlacement::restoreStoredValues(XmlFileStorage *) {}

void FormPlacement::saveStoredValues(XmlFileStorage *) {}

void FormPlacement::guarded(void (FormPlacement::*step)())
{
    try {
        (this->*step)();
    } catch (const std::exception &e) {
        // Exceptions of other types are only logged and never reach the handler.
        if (exceptionHandler())
            exceptionHandler()(e);
        else
            qWarning("%s", e.what());
    } catch (...) {
        qWarning("FormPlacement: unknown error");
    }
}

bool FormPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::Show:
            // A spontaneous show is the window system bringing the window back.
            if (!event->spontaneous() && !m_shown) {
                // m_shown never goes back to false, so the placement is restored only on the
                // form's first show.
                m_shown = true;
                m_closing = false;
                attachWindow();
                if (m_active)
                    guarded(&FormPlacement::restorePlacement);
            }
            break;
        case QEvent::Close:
            // A Close arriving while one is already being delivered, such as from a modal loop
            // inside the close query, passes through normally.
            if (!m_dispatchingClose) {
                // Deliver the close here to learn at once whether it is accepted: a close
                // query may run a modal loop, so no later turn of the loop could tell.
                m_dispatchingClose = true;
                // Calling event() directly runs the form's close handling without passing through
                // event filters again.
                static_cast<QObject *>(m_form)->event(event);
                m_dispatchingClose = false;
                m_closing = event->isAccepted();
                // Returning true stops Qt delivering the event a second time; the accepted flag
                // the form set stays on the event for its sender.
                return true;
            }
            break;
        case QEvent::Hide:
            if (m_closing) {
                m_closing = false;
                if (m_active && m_shown) {
                    guarded(&FormPlacement::savePlacement);
                    // Keeps the dialog's finished() from saving once more.
                    m_closing = true;
                    // Cleared on the next turn of the event loop, after any finished() emitted by
                    // the same close.
                    QTimer::singleShot(0, this, [this] { m_closing = false; });
                }
            }
            break;
        default:
            break;
        }
    }
    // m_window may be the form or its MDI sub-window; both routes reach here.
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (!(m_window->windowState() & kNotNormal))
            m_normalGeometry = m_window->geometry();
    }
    return QObject::eventFilter(watched, event);
}

FormStorage::FormStorage(QWidget *form, QObject *parent) : FormPlacement(form, parent) {}

void FormStorage::setStoredProps(const QStringList &props)
{
    m_props = props;
}

QStringList FormStorage::storedProps() const
{
    return m_props;
}

namespace {

// Refers to either a declared property through meta or a dynamic one through dynamicName.
struct PropertyRef {
    QObject *object = nullptr;
    QMetaProperty meta; // invalid for a dynamic property
    QByteArray dynamicName;
    QVariant value() const { return meta.isValid() ? meta.read(object) : object->property(dynamicName); }
    // A dynamic property has no declared type, so its type comes from its current value.
    int typeId() const { return meta.isValid() ? meta.metaType().id() : value().metaType().id(); }
    bool isEnum() const { return meta.isValid() && meta.isEnumType(); }
    void write(const QVariant &v) const
    {
        if (meta.isValid())
            meta.write(object, v);
        else
            object->setProperty(dynamicName, v);
    }
};

// The property an entry names, its name matched ignoring letter case; none when the
// component or the property does not exist.
bool resolve(QWidget *form, const QString &entry, PropertyRef *ref)
{
    if (!form)
        return false;
    // "Grid.columnCount" gives component "Grid" and property "columnCount"; "caption" has no dot,
    // so mid(0) keeps all of it for the form.
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    const QString component = dot < 0 ? QString() : entry.left(dot);
    const QString property = entry.mid(dot + 1);
    QObject *object = form;
    // A component spelled like the form's own objectName refers to the form itself.
    if (!component.isEmpty() && component.compare(form->objectName(), Qt::CaseInsensitive) != 0) {
        // An exact, recursive findChild is tried first; otherwise the first descendant whose name
        // matches ignoring case is used.
        object = form->findChild<QObject *>(component);
        if (!object) {
            const QList<QObject *> all = form->findChildren<QObject *>();
            for (QObject *o : all)
                if (o->objectName().compare(component, Qt::CaseInsensitive) == 0) {
                    object = o;
                    break;
                }
        }
    }
    if (!object || property.isEmpty())
        return false;
    ref->object = object;
    const QMetaObject *mo = object->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (QString::fromLatin1(p.name()).compare(property, Qt::CaseInsensitive) == 0) {
            ref->meta = p;
            // A matching declared property that is not readable fails at once; dynamic names are
            // not searched then.
            return p.isReadable();
        }
    }
    const QList<QByteArray> dynamic = object->dynamicPropertyNames();
    for (const QByteArray &name : dynamic)
        if (QString::fromLatin1(name).compare(property, Qt::CaseInsensitive) == 0) {
            ref->dynamicName = name;
            return true;
        }
    return false;
}

} // namespace

void FormStorage::restoreStoredValues(XmlFileStorage *storage)
{
    for (const QString &entry : std::as_const(m_props)) {
        PropertyRef ref;
        const QString path = keyPath(entry);
        // A missing key leaves the property at its current value.
        if (!resolve(form(), entry, &ref) || !storage->valueExists(path))
            continue;
        if (ref.meta.isValid() && !ref.meta.isWritable())
            continue;
        const QVariant current = ref.value();
        // An enum is read and written as an integer.
        switch (ref.isEnum() ? QMetaType::Int : ref.typeId()) {
        case QMetaType::Bool:
            ref.write(storage->readBoolean(path, current.toBool()));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            ref.write(storage->readInteger(path, current.toInt()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            ref.write(storage->readFloat(path, current.toDouble()));
            break;
        case QMetaType::QDateTime:
            ref.write(storage->readDateTime(path, current.toDateTime()));
            break;
        default: {
            // The stored string is converted back to the property's current type; if that
            // conversion fails, the property stays unchanged.
            QVariant v(storage->readString(path, current.toString()));
            if (v.convert(current.metaType()))
                ref.write(v);
            break;
        }
        }
    }
}

void FormStorage::saveStoredValues(XmlFileStorage *storage)
{
    for (const QString &entry : std::as_const(m_props)) {
        PropertyRef ref;
        // An entry whose component or property is not found writes nothing, so an older stored
        // value stays in place.
        if (!resolve(form(), entry, &ref))
            continue;
        const QString path = keyPath(entry);
        const QVariant value = ref.value();
        switch (ref.isEnum() ? QMetaType::Int : ref.typeId()) {
        case QMetaType::Bool:
            storage->writeBoolean(path, value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            storage->writeInteger(path, value.toInt());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            storage->writeFloat(path, value.toDouble());
            break;
        case QMetaType::QDateTime:
            storage->writeDateTime(path, value.toDateTime());
            break;
        default:
            // A value with no string form is not written at all.
            if (value.canConvert<QString>())
                storage->writeString(path, value.toString());
            break;
        }
    }
}
