// User preferences over QSettings; a fresh QSettings per access so another writer's change is seen.
#include "platform/system/preferences.hpp"

#include <QSettings>
#include <QVariant>

namespace vesklar::platform {

Preferences::Preferences(QString organization, QString application)
    : organization_(std::move(organization)), application_(std::move(application)) {}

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
    QSettings s(organization_, application_);
    s.setValue(key, value);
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
    QSettings s(organization_, application_);
    s.setValue(key, value);
}

void Preferences::remove(const QString& key) {
    QSettings s(organization_, application_);
    s.remove(key);
}

} // namespace vesklar::platform
