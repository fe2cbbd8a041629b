// Where a view is made: the places of the builders around it. Local state is kept under the
// place of its view, so two instances of one view keep two states, however they name it.
#pragma once

#include <QHash>
#include <QString>

namespace vesklar::platform::detail {

// While alive, views made on this thread are placed under `place`; the names made under it are
// counted, so a second view of the same name in one build gets a place of its own. Builders
// enter their own place while they build, the host the root's and each sheet's.
class BuildScope {
public:
    explicit BuildScope(QString place);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

private:
    friend QString placeFor(const QString& name);
    BuildScope* outer_;
    QString place_;
    QHash<QString, int> made_;
};

// The place of a view called `name` made now. Outside any scope, the name itself.
QString placeFor(const QString& name);

} // namespace vesklar::platform::detail
