/*
 * Scopes form a per-thread stack: each constructor pushes itself and its destructor restores the
 * outer one, so scopes must end in reverse order of creation.
 */
#include "platform/view/view_place.hpp"

namespace vesklar::platform::detail {

namespace {
thread_local BuildScope* current = nullptr;
}

BuildScope::BuildScope(QString place) : outer_(current), place_(std::move(place)) {
    current = this;
}

BuildScope::~BuildScope() {
    current = outer_;
}

QString placeFor(const QString& name) {
    if (!current)
        return name;
    // The count is post-incremented, so two views named "row" under "p" get "p/row" and "p/row#1".
    const int made = current->made_[name]++;
    QString place = current->place_.isEmpty() ? name : current->place_ + u'/' + name;
    if (made > 0)
        place += u'#' + QString::number(made);
    return place;
}

} // namespace vesklar::platform::detail
