// User preferences in the platform's settings store, read and written on each access.
#pragma once

#include <QString>
#include <optional>

namespace vesklar::platform {

class Preferences {
public:
    Preferences(QString organization, QString application);

    // The stored text; nothing when the key is missing or holds something that is not text.
    std::optional<QString> string(const QString& key) const;
    void setString(const QString& key, const QString& value);

    // The stored flag; nothing when the key is missing or its value reads as neither true nor
    // false ("true"/"false", "1"/"0", "yes"/"no", any letter case).
    std::optional<bool> boolean(const QString& key) const;
    void setBool(const QString& key, bool value);

    void remove(const QString& key);

private:
    QString organization_;
    QString application_;
};

} // namespace vesklar::platform
