// User preferences over QSettings; a fresh QSettings per read of the store, so another writer's
// change is seen, and on the main thread a value read is kept until the store's files change.
// The file is saved on a thread of its own; until it holds a write, this process reads the
// written value from memory.
#include "platform/system/preferences.hpp"

#include "base/thread_handoff.hpp"
#include "platform/system/text_boundary.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLibraryInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace vesklar::platform {

namespace {

// The files QSettings reads for the store of `organization` and `application`: the user's, the
// organisation's, and the same system-wide. macOS keeps the store in a service of its own.
QStringList storeFiles(const QString& organization, const QString& application) {
    QStringList files;
#if !defined(Q_OS_MACOS)
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                        QLibraryInfo::path(QLibraryInfo::SettingsPath)};
    folders += qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        files += folder + u'/' + organization + u'/' + application + QStringLiteral(".conf");
        files += folder + u'/' + organization + QStringLiteral(".conf");
    }
#else
    Q_UNUSED(organization);
    Q_UNUSED(application);
#endif
    return files;
}

// The store of `organization` and `application`, or nothing when it cannot be used. QSettings
// reads its files as soon as it is made: a pipe there would block it for good and a device
// would be read as settings, so a store one of whose files is no regular file reads as empty
// and keeps nothing.
std::unique_ptr<QSettings> openStore(const QString& organization, const QString& application) {
    for (const QString& file : storeFiles(organization, application)) {
        struct stat st {};
        if (::stat(nativePath(file).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return nullptr;
    }
    return std::make_unique<QSettings>(organization, application);
}

// What the main thread read from each store, kept until a file of the store (or the folder it
// is in, or would be in) changes: the views read the preferences at every frame, and each read
// of the store asks the disk about every one of its files. The watcher tells on the main
// thread; other threads read the store itself.
class ReadCache {
public:
    static ReadCache& instance() {
        static ReadCache cache;
        return cache;
    }

    static bool usable() {
#if defined(Q_OS_MACOS)
        return false;
#else
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
#endif
    }

    // On the main thread only: the value as last read, or as `read` reads it now.
    QVariant value(const QStringList& files, const QString& key,
                   const std::function<QVariant()>& read) {
        std::lock_guard lock(mutex_);
        if (!watcher_) { // none yet, or gone with an application before this one
            for (auto& [other, store] : stores_)
                store.watched = false;
        }
        Store& store = stores_[files];
        if (!store.watched) {
            store.values.clear();
            // Watched before the read, so that no change after it goes unseen.
            store.watched = watch(files);
        }
        if (!store.watched)
            return read();
        auto it = store.values.find(key);
        if (it == store.values.end())
            it = store.values.emplace(key, read()).first;
        return it->second;
    }

    // This process's own write, from any thread: the next read goes to the store.
    void forget(const QString& key) {
        std::lock_guard lock(mutex_);
        for (auto& [files, store] : stores_)
            store.values.erase(key);
    }

private:
    struct Store {
        bool watched = false;
        std::map<QString, QVariant> values;
    };

    bool watch(const QStringList& files) {
        if (!watcher_) {
            watcher_ = new QFileSystemWatcher(QCoreApplication::instance());
            QObject::connect(watcher_, &QFileSystemWatcher::fileChanged, [this] { changed(); });
            QObject::connect(watcher_, &QFileSystemWatcher::directoryChanged,
                             [this] { changed(); });
        }
        QStringList paths;
        for (const QString& file : files) {
            if (QFileInfo::exists(file))
                paths += file;
            // The nearest folder there is: a file made later, or replaced, shows there.
            QDir folder = QFileInfo(file).dir();
            while (!folder.exists() && folder.cdUp()) {
            }
            if (folder.exists())
                paths += folder.absolutePath();
        }
        paths.removeDuplicates();
        const QStringList watching = watcher_->files() + watcher_->directories();
        QStringList missing;
        for (const QString& path : paths) {
            if (!watching.contains(path))
                missing += path;
        }
        return missing.isEmpty() || watcher_->addPaths(missing).isEmpty();
    }

    // Every store is read afresh, and watched afresh (a file replaced is a new one).
    void changed() {
        std::lock_guard lock(mutex_);
        for (auto& [files, store] : stores_)
            store.watched = false;
        const QStringList watching = watcher_->files() + watcher_->directories();
        if (!watching.isEmpty())
            watcher_->removePaths(watching);
    }

    std::mutex mutex_; // the values, which another thread's write may forget
    std::map<QStringList, Store> stores_;
    QPointer<QFileSystemWatcher> watcher_;
};

// The thread that saves the settings file: a QSettings made and changed on the caller's thread
// is handed over, and its destructor, which writes the file and waits for the disk, runs
// there. `saved` runs on that thread once the file holds the change.
class SettingsWriter {
public:
    static SettingsWriter& instance() {
        static SettingsWriter writer;
        return writer;
    }

    // Takes `settings` (made and changed on the calling thread) and saves it on the writer.
    void save(std::unique_ptr<QSettings> settings, std::function<void()> saved) {
        {
            std::lock_guard lock(mutex_);
            if (start()) {
                QSettings* s = settings.release();
                s->moveToThread(&thread_);
                outstanding_.insert(s);
                QMetaObject::invokeMethod(context_, handedOver([this, s, saved = std::move(saved)] {
                                              delete s;
                                              saved();
                                              std::lock_guard lock(mutex_);
                                              outstanding_.erase(s);
                                          }),
                                          Qt::QueuedConnection);
                return;
            }
        }
        settings.reset(); // without an application to run a thread for, saved here and now
        saved();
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
        std::lock_guard lock(mutex_);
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

// This process's writes not yet in the file, by store and key. Reading them through a fresh
// QSettings would make it save the pending change on the reader's thread.
class Unsaved {
public:
    static Unsaved& instance() {
        static Unsaved unsaved;
        return unsaved;
    }
    using Key = std::tuple<QString, QString, QString>; // organisation, application, key

    // Records `value` (invalid: removed) and returns the number that marks this write.
    uint64_t put(const Key& key, QVariant value) {
        std::lock_guard lock(mutex_);
        Entry& e = entries_[key];
        e.value = std::move(value);
        e.write = ++writes_;
        return e.write;
    }
    // Forgets the write once saved, unless a later one came since.
    void saved(const Key& key, uint64_t write) {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end() && it->second.write == write)
            entries_.erase(it);
    }
    std::optional<QVariant> find(const Key& key) const {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end())
            return it->second.value;
        return std::nullopt;
    }

private:
    struct Entry {
        QVariant value;
        uint64_t write = 0;
    };
    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    uint64_t writes_ = 0;
};

// Sets (or, with an invalid value, removes) `key` and saves it on the writer thread.
void write(const QString& organization, const QString& application, const QString& key,
           const QVariant& value) {
    const Unsaved::Key k{organization, application, key};
    const uint64_t mark = Unsaved::instance().put(k, value);
    ReadCache::instance().forget(key);
    std::unique_ptr<QSettings> s = openStore(organization, application);
    if (!s)
        return; // kept for this process only
    if (value.isValid())
        s->setValue(key, value);
    else
        s->remove(key);
    SettingsWriter::instance().save(std::move(s),
                                    [k, mark] { Unsaved::instance().saved(k, mark); });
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

QVariant Preferences::value(const QString& key) const {
    if (std::optional<QVariant> unsaved =
            Unsaved::instance().find({organization_, application_, key}))
        return *unsaved;
    const auto read = [&] {
        const std::unique_ptr<QSettings> store = openStore(organization_, application_);
        return store ? store->value(key) : QVariant();
    };
    if (!ReadCache::usable())
        return read();
    return ReadCache::instance().value(storeFiles(organization_, application_), key, read);
}

std::optional<QString> Preferences::string(const QString& key) const {
    const QVariant v = value(key);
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
    write(organization_, application_, key, QVariant(value));
}

std::optional<bool> Preferences::boolean(const QString& key) const {
    const QVariant v = value(key);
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
    write(organization_, application_, key, QVariant(value));
}

void Preferences::remove(const QString& key) {
    write(organization_, application_, key, QVariant());
}

} // namespace vesklar::platform
