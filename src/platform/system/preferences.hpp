// User preferences in the platform's settings store. The main thread reads the store again only
// once its files have changed (another writer's change is seen when the event loop turns);
// other threads read it at each access, and every write goes to it. A store
// one of whose files is no regular file (a pipe, a device) is not touched: it reads as empty and
// keeps writes for this process only.
#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vesklar::platform {

class Preferences {
public:
    Preferences(QString organization, QString application);
    // Waits for this process's writes to reach the store.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The stored text; nothing when the key is missing or holds something that is not text.
    std::optional<QString> string(const QString& key) const;
    // A written value is read back at once in this process; the file is saved on a thread of
    // its own, as saving it waits for the disk.
    void setString(const QString& key, const QString& value);

    // The stored flag; nothing when the key is missing or its value reads as neither true nor
    // false ("true"/"false", "1"/"0", "yes"/"no", any letter case).
    std::optional<bool> boolean(const QString& key) const;
    void setBool(const QString& key, bool value);

    void remove(const QString& key);

    // Returns once every write made so far is in the store's file (before another process
    // reads it, such as a relaunched instance).
    static void waitForWrites();

private:
    QVariant value(const QString& key) const;

    QString organization_;
    QString application_;
};

} // namespace vesklar::platform
