// User preferences over QSettings; a fresh QSettings per access so another writer's change is
// seen. Writes reach the file from a thread of their own.
#include "platform/system/preferences.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSettings>
#include <QThread>
#include <QVariant>
#include <memory>
#include <mutex>
#include <set>

namespace vesklar::platform {

namespace {

// The thread that writes the settings file. A QSettings shows its change to every other
// QSettings of the process as soon as the value is set; only saving the file (which waits for
// the disk) is left to the QSettings' destructor, which runs here.
class SettingsWriter {
public:
    static SettingsWriter& instance() {
        static SettingsWriter writer;
        return writer;
    }

    // Takes `settings` (made and changed on the calling thread) and saves it on the writer.
    void save(std::unique_ptr<QSettings> settings) {
        std::lock_guard lock(mutex_);
        if (!start()) {
            settings.reset(); // without an application to run a thread for, saved here and now
            return;
        }
        QSettings* s = settings.release();
        s->moveToThread(&thread_);
        outstanding_.insert(s);
        QMetaObject::invokeMethod(
            context_,
            [this, s] {
                delete s;
                std::lock_guard lock(mutex_);
                outstanding_.erase(s);
            },
            Qt::QueuedConnection);
    }

    // Returns once everything handed over so far is saved.
    void wait() {
        {
            std::lock_guard lock(mutex_);
            if (outstanding_.empty() || QThread::currentThread() == &thread_)
                return;
        }
        QMetaObject::invokeMethod(
            context_, [] {}, Qt::BlockingQueuedConnection);
    }

    ~SettingsWriter() {
        if (QCoreApplication::instance())
            wait();
        if (thread_.isRunning()) {
            thread_.quit();
            thread_.wait();
        }
        // What the thread had no time for is saved here, the thread being gone.
        for (QSettings* s : outstanding_)
            delete s;
        delete context_;
    }

private:
    SettingsWriter() = default;

    bool start() {
        if (context_)
            return true;
        if (!QCoreApplication::instance())
            return false;
        thread_.setObjectName(QStringLiteral("settings writer"));
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
        return true;
    }

    std::mutex mutex_;
    QThread thread_;
    QObject* context_ = nullptr; // lives on the writer thread
    std::set<QSettings*> outstanding_;
};

template <typename F> void write(const QString& organization, const QString& application, F&& f) {
    auto s = std::make_unique<QSettings>(organization, application);
    f(*s);
    SettingsWriter::instance().save(std::move(s));
}

} // namespace

Preferences::Preferences(QString organization, QString application)
    : organization_(std::move(organization)), application_(std::move(application)) {}

Preferences::~Preferences() {
    waitForWrites();
}

void Preferences::waitForWrites() {
    SettingsWriter::instance().wait();
}

std::optional<QString> Preferences::string(const QString& key) const {
    QSettings s(organization_, application_);
    const QVariant v = s.value(key);
    if (!v.isValid())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return std::nullopt;
    }
}

void Preferences::setString(const QString& key, const QString& value) {
    write(organization_, application_, [&](QSettings& s) { s.setValue(key, value); });
}

std::optional<bool> Preferences::boolean(const QString& key) const {
    QSettings s(organization_, application_);
    const QVariant v = s.value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        const qlonglong n = v.toLongLong();
        if (n == 0 || n == 1)
            return n == 1;
        return std::nullopt;
    }
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QString text = v.toString().toLower();
    if (text == u"true" || text == u"1" || text == u"yes")
        return true;
    if (text == u"false" || text == u"0" || text == u"no")
        return false;
    return std::nullopt;
}

void Preferences::setBool(const QString& key, bool value) {
    write(organization_, application_, [&](QSettings& s) { s.setValue(key, value); });
}

void Preferences::remove(const QString& key) {
    write(organization_, application_, [&](QSettings& s) { s.remove(key); });
}

} // namespace vesklar::platform
